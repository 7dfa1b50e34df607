#pragma once
#include <QObject>

#include "platform/MovieReader.h"

namespace verandel {

// The movie reader over MediaInfoLib. The library parses; this only feeds it the file and
// copies out the few fields the program uses.
class TMediaInfoReader : public QObject, public IMovieReader {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VERANDEL_MOVIE_READER_IID)
    Q_INTERFACES(verandel::IMovieReader)
public:
    TMovieFields Read(const QString& Path) override;
};

} // namespace verandel
