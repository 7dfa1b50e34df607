#pragma once
#include <QFile>

#include "platform/movie/MovieReader.h"

namespace verandel {

// The library parses; this only feeds it the open file and copies out the few fields the
// program uses.
TMovieFields ReadMovieFields(QFile& File);

} // namespace verandel
