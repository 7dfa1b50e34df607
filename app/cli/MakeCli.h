#pragma once
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>

#include "platform/movie/MovieProbe.h"
#include "app/rules/Site.h"
#include "tag/TagText.h"

namespace verandel {

// What `verandel make` was told. Folders are absolute, native, with a final separator.
struct TMakeOptions {
    QString PageDir;
    QString CopyDir; // empty: each movie is linked where it lies (the direct page)
    QString Name; // the copy name of the one movie; empty: proposed
    std::optional<QString> Title; // empty: proposed from the file name
    std::optional<QString> Standby; // empty: the title
    TDataKind DataKind = TDataKind::dkDownload;
    std::optional<TVoice> Voice; // empty: what the movie holds
    std::optional<bool> NoPicture; // likewise
    bool Overwrite = false; // the answer to the overwrite question
    bool Force = false; // the answer to the questions about the movie's content and its site
    bool LowerCase = true; // the lower-case rule of the copy page's source
    std::optional<TSite> Site; // the one site of the run
    TLinkKind LinkKind = TLinkKind::lkRelative;
};

struct TMovieFailure {
    QString Message; // one line
};

// A movie's tag (CP932 bytes), or why there is none.
using TMovieResult = std::variant<TMovieFailure, std::string>;

// The make command of the window, one movie after the other, with the window's questions
// answered by the options: the same inputs give the same tag.
class TMakeCli {
public:
    // Now stands for the time of every proposal of the run.
    TMakeCli(const TMakeOptions& Options, const QDateTime& Now);

    // The movies Make will be given, in that order: they are read ahead, on several readers,
    // while the ones before them are copied.
    void ReadAhead(const QStringList& Movies);
    // Movie is an absolute native path. On the copy page the movie is copied first.
    TMovieResult Make(const QString& Movie);

private:
    // The movie is read only where a choice or a question is left to it.
    bool ReadsMovies() const { return !FOptions.Force || !FOptions.Voice || !FOptions.NoPicture; }
    // What the movie holds, read ahead where it was the next one.
    TMovieInfo Inspect(const QString& Movie);

    TMakeOptions FOptions;
    QDateTime FNow;
    char FThousandSeparator;
    TMovieProbe FInspector;
    QStringList FAhead; // the movies read ahead
    qsizetype FAheadTaken = 0;
    QSet<QString> FUsedNames; // lower case, as a site on any system may serve them
};

} // namespace verandel
