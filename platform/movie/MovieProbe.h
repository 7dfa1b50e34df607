#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/movie/MovieInfo.h"

class QProcess;

namespace verandel {

struct TReadRequest;

// Tells what a movie file holds. The reader, a process of its own, is started for the first
// inspection, not before, and serves the inspections after it; one that overruns its time or
// memory, or ends, is ended and started again for the next movie. A reader that cannot be
// started costs the movie it was for, which says msUnavailable and why; the next movie tries
// again, until MaxFailedStarts starts in a row have failed.
// Not thread-safe: one probe serves one thread.
class TMovieProbe {
public:
    // Looks in DefaultReaderFolders().
    TMovieProbe();
    // Looks only in Folders (tests; an empty list finds nothing).
    explicit TMovieProbe(const QStringList& Folders);
    ~TMovieProbe();
    TMovieProbe(const TMovieProbe&) = delete;
    TMovieProbe& operator=(const TMovieProbe&) = delete;

    TMovieInfo Inspect(const QString& Path);
    // Each of Paths in turn, Answer told each result in their order; false from Answer stops.
    // For many movies: the answers keep their order, however the movies are read.
    using TAnswer = std::function<bool(qsizetype Index, const TMovieInfo& Info)>;
    void InspectAll(const QStringList& Paths, const TAnswer& Answer);
    // Whether a reader is running now.
    bool ReaderRunning() const;
    // How many reader processes were started.
    int ReaderStarts() const { return FStarts; }
    // Why the reader could not be started, in the system's words; empty while it was not tried
    // or when it worked.
    QString StartError() const { return FStartError; }
    // Failed starts in a row after which no more are tried.
    static constexpr int MaxFailedStarts = 3;

    // Beside the program and, but on Windows, where the install puts it relative to the program
    // (libexec/verandel/ beside bin/); nowhere else, so that an installed program runs only its own.
    static QStringList DefaultReaderFolders();
    // The reader's file name on this platform; empty where it is not built.
    static QString ReaderFileName();
    // The time one movie may take.
    static constexpr int TimeLimitMs = 5000;

private:
    QProcess* Reader();
    void EndReader();
    TMovieInfo Ask(const TReadRequest& Request, qint64 Size);
    QProcess* StartFailed(const char16_t* Reason, const QString& Error);

    bool FUseDefaults;
    QStringList FFolders;
    int FFailedStarts = 0; // in a row
    QString FStartFailure; // the last one's reason, as TMovieInfo::Reason says it
    int FStarts = 0;
    std::unique_ptr<QProcess> FProcess;
    QString FStartError;
};

} // namespace verandel
