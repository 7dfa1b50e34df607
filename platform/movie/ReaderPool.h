#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/movie/MovieInfo.h"
#include "platform/movie/MovieProbe.h"

namespace verandel {

class TReaderSlot;

// The readers of a probe, each on a thread of its own, and what they share: the movies of a
// run handed out in order to the readers as they have room, and their answers handed back in
// the movies' order.
class TReaderPool {
public:
    // Folders: where to look for the reader; without them, TMovieProbe::DefaultReaderFolders().
    TReaderPool(std::optional<QStringList> Folders, int Readers);
    ~TReaderPool();

    void Run(const QStringList& Paths, const TMovieProbe::TAnswer& Answer);
    // The same in steps: the movies to read, their answers one at a time in their order
    // (nullopt after the last), and the end, which drops what was not taken.
    void Begin(const QStringList& Paths);
    std::optional<TMovieInfo> Next();
    void End();
    bool ReaderRunning() const { return FRunning > 0; }
    int ReaderStarts() const { return FStarts; }
    QString StartError() const;

private:
    friend class TReaderSlot;

    // Under FMutex, once nothing is in hand: no run under way.
    void Ended();
    // Under FMutex: as many slots may take the run's movies as it has, up to FReaders; and the
    // threads of the slots that may.
    void Spread();
    void Slots();
    // For the slots. Under FMutex: whether the slot, holding Held movies, may take one now, and
    // the next one.
    bool MayTake(int Slot, qsizetype Held) const;
    qsizetype Take(QString& Path);
    // Not under FMutex.
    void Deliver(qsizetype Index, const TMovieInfo& Info);
    // The program to start, or false where none may be started now (FStartFailure says why).
    bool ProgramToStart(QString& Program);
    void StartFailed(const char16_t* Reason, const QString& Error);
    void Started();
    QString StartFailure() const;

    mutable std::mutex FMutex;
    std::condition_variable FWork; // for the slots: movies to take, a cancel, the end
    std::condition_variable FDone; // for Run: an answer, the movies taken all answered
    const std::optional<QStringList> FFolders;
    const int FReaders;
    std::vector<std::unique_ptr<TReaderSlot>> FSlots;

    // The run under way.
    bool FReading = false;
    QStringList FPaths;
    qsizetype FNext = 0; // the next movie to take
    qsizetype FFirst = 0; // the movie FAnswers begins with, the next to hand on
    std::deque<std::optional<TMovieInfo>> FAnswers;
    qsizetype FInHand = 0; // taken and not answered
    int FActive = 1; // the slots that may take movies; the others end their readers
    std::atomic<bool> FCancelled = false;
    std::atomic<bool> FStopping = false;

    bool FProven = false; // the last reader started said it was ready
    int FFailedStarts = 0; // in a row
    QString FStartFailure; // the last one's reason, as TMovieInfo::Reason says it
    QString FStartError;
    std::atomic<int> FStarts = 0;
    std::atomic<int> FRunning = 0;
};

} // namespace verandel
