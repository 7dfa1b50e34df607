#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "platform/movie/MovieInfo.h"
#include "reader/protocol/MovieReader.h"

namespace verandel {

class TReaderPool;

// Tells what movie files hold. The reader, a process of its own, is started for the first
// inspection, not before, and serves the inspections after it; many movies are read by up to
// as many readers as the machine has cores, each with its own bounds. A reader that overruns
// its time or memory, or ends, is ended and started again for the movies after it: it costs
// only its movie. A reader that cannot be started costs the movie it was for, which says
// msUnavailable and why; the next movie tries again, until MaxFailedStarts starts in a row
// have failed.
// Not thread-safe: one probe serves one thread.
class TMovieProbe {
public:
    // Looks in DefaultReaderFolders().
    TMovieProbe();
    // Looks only in Folders (tests; an empty list finds nothing). Readers: how many may read
    // at once; 0, as many as the machine has cores.
    explicit TMovieProbe(const QStringList& Folders, int Readers = 0);
    ~TMovieProbe();
    TMovieProbe(const TMovieProbe&) = delete;
    TMovieProbe& operator=(const TMovieProbe&) = delete;

    // One movie, by one reader.
    TMovieInfo Inspect(const QString& Path);
    // Each of Paths, read ahead and on several readers, Answer told each result in their order
    // as soon as it and those before it are known; false from Answer stops.
    using TAnswer = std::function<bool(qsizetype Index, const TMovieInfo& Info)>;
    void InspectAll(const QStringList& Paths, const TAnswer& Answer);
    // The same for a caller that takes the results itself: ReadAhead starts reading Paths,
    // NextRead gives their results one at a time in their order, waiting for each, and nullopt
    // after the last. Another ReadAhead, Inspect or InspectAll drops what was not taken.
    void ReadAhead(const QStringList& Paths);
    std::optional<TMovieInfo> NextRead();
    // Whether a reader is running now.
    bool ReaderRunning() const;
    // How many reader processes were started.
    int ReaderStarts() const;
    // Why the reader could not be started, in the system's words; empty while it was not tried
    // or when it worked.
    QString StartError() const;
    // Failed starts in a row after which no more are tried.
    static constexpr int MaxFailedStarts = 3;

    // Beside the program and, but on Windows, where the install puts it relative to the program
    // (libexec/verandel/ beside bin/); nowhere else, so that an installed program runs only its own.
    static QStringList DefaultReaderFolders();
    // The reader's file name on this platform; empty where it is not built.
    static QString ReaderFileName();
    // The processor time one movie may take in the reader.
    static constexpr int TimeLimitMs = ReaderTimeLimitMs;
    // The time on the clock one movie may take, for a reader that waits rather than works.
    static constexpr int ClockLimitMs = 30000;
    // How many readers read at once where the probe was not told: the machine's cores.
    static int DefaultReaders();

private:
    std::unique_ptr<TReaderPool> FPool;
};

} // namespace verandel
