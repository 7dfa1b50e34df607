#include "platform/movie/ReaderPool.h"

#include "platform/movie/MovieFields.h"
#include "platform/system/FileIdentity.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace verandel {

namespace {

// Starting a process is the system's time, not the file's: a busy machine may take long.
constexpr int StartLimitMs = 30000;
// Requests a reader holds at once: the next movies wait in its input while it reads one, so
// that it never waits for the program.
constexpr int RequestsAhead = 4;
// How often a reader that is waited on looks whether the run was stopped.
constexpr int LookMs = 100;

TMovieInfo Unavailable(qint64 Size, const QString& Reason)
{
    TMovieInfo info;
    info.State = msUnavailable;
    info.SizeBytes = Size;
    info.Reason = Reason;
    return info;
}

TMovieInfo Unreadable()
{
    TMovieInfo info;
    info.State = msUnreadable;
    return info;
}

// The file as the reader is to find it; nullopt where there is nothing to read.
std::optional<TReadRequest> Measured(const QString& Path)
{
    const QFileInfo file(Path);
    // Only regular files: a folder has nothing to read and a pipe could block the reader.
    if (!file.isFile() || !file.isReadable())
        return std::nullopt;
    const QString absolute = file.absoluteFilePath();
    const auto identity = RegularFileIdentity(absolute);
    if (!identity)
        return std::nullopt;
    TReadRequest request;
#ifdef Q_OS_WIN
    request.Path = QDir::toNativeSeparators(absolute).toStdString();
#else
    request.Path = QFile::encodeName(absolute).toStdString();
#endif
    request.Size = identity->Size;
    request.Device = identity->Device;
    request.Inode = identity->Inode;
    return request;
}

} // namespace

// One reader process and the movies it holds, on a thread of its own.
class TReaderSlot : public QThread {
public:
    TReaderSlot(TReaderPool& Pool, int Number) : FPool(Pool), FNumber(Number) { }

protected:
    void run() override;

private:
    struct TMovie {
        qsizetype Index;
        QString Path;
        std::optional<TReadRequest> Request; // once measured
    };

    qsizetype Held() const { return qsizetype(FWaiting.size() + FSent.size()); }
    void Send();
    void AwaitFirst();
    void Answered(const QByteArray& Line);
    // The first movie sent costs what ended the reader; the others go to the next one.
    void EndFor(const QString& Reason);
    void StartFailedFor(const char16_t* Reason, const QString& Error);
    bool StartReader();
    void EndReader();
    void CloseReader();

    TReaderPool& FPool;
    const int FNumber;
    std::unique_ptr<QProcess> FProcess;
    bool FReady = false; // the reader said so
    QDeadlineTimer FDeadline; // of the reader's start, then of the first movie sent
    std::deque<TMovie> FWaiting; // taken, not yet sent
    std::deque<TMovie> FSent; // sent to the reader, in order
    std::uint64_t FNextId = 1;
};

void TReaderSlot::run()
{
    std::unique_lock lock(FPool.FMutex);
    for (;;) {
        FPool.FWork.wait(lock, [this] {
            return FPool.FStopping || Held() > 0 || FPool.MayTake(FNumber, 0) || (FProcess && FNumber >= FPool.FActive);
        });
        if (FPool.FStopping)
            break;
        if (FPool.FCancelled && Held() > 0) {
            FPool.FInHand -= Held();
            FWaiting.clear();
            const bool busy = !FSent.empty();
            FSent.clear();
            FPool.FDone.notify_one();
            lock.unlock();
            if (busy)
                EndReader();
            lock.lock();
            continue;
        }
        while (FPool.MayTake(FNumber, Held())) {
            QString path;
            const qsizetype index = FPool.Take(path);
            FWaiting.push_back({index, path, std::nullopt});
        }
        const bool surplus = Held() == 0 && FNumber >= FPool.FActive;
        lock.unlock();
        if (surplus)
            CloseReader(); // beyond the readers a run needs, or one movie
        Send();
        if (!FSent.empty())
            AwaitFirst();
        lock.lock();
    }
    lock.unlock();
    CloseReader();
}

void TReaderSlot::Send()
{
    // A reader that ended while it held nothing costs no movie.
    if (FProcess && FSent.empty() && FProcess->waitForFinished(0))
        EndReader();
    while (!FWaiting.empty() && FSent.size() < RequestsAhead) {
        TMovie movie = std::move(FWaiting.front());
        FWaiting.pop_front();
        if (!movie.Request) {
            movie.Request = Measured(movie.Path);
            if (!movie.Request) {
                FPool.Deliver(movie.Index, Unreadable());
                continue;
            }
        }
        if (!FProcess && !StartReader()) {
            FPool.Deliver(movie.Index, Unavailable(movie.Request->Size, FPool.StartFailure()));
            continue;
        }
        movie.Request->Id = FNextId++;
        const std::string line = RequestLine(*movie.Request);
        FProcess->write(line.data(), qint64(line.size()));
        if (FSent.empty() && FReady)
            FDeadline.setRemainingTime(TMovieProbe::ClockLimitMs);
        FSent.push_back(std::move(movie));
    }
    // The pipe takes a few lines at once; a reader that ended is found by the wait.
    while (FProcess && FProcess->bytesToWrite() > 0 && FProcess->waitForBytesWritten(LookMs))
        ;
}

void TReaderSlot::AwaitFirst()
{
    for (;;) {
        if (FProcess->canReadLine())
            return Answered(FProcess->readLine());
        if (FProcess->state() == QProcess::NotRunning) {
            if (!FReady)
                return StartFailedFor(ReaderEndedText,
                                      QStringLiteral("%1 ended with %2 before it was ready")
                                          .arg(FProcess->program())
                                          .arg(FProcess->exitStatus() == QProcess::CrashExit
                                                   ? QStringLiteral("a crash")
                                                   : QStringLiteral("exit code %1").arg(FProcess->exitCode())));
            if (FProcess->exitStatus() == QProcess::NormalExit && FProcess->exitCode() == ReaderTimeExitCode)
                return EndFor(QString::fromUtf16(TimeLimitText));
            return EndFor(QString::fromUtf16(ReaderFailedText));
        }
        if (FDeadline.hasExpired()) {
            if (!FReady)
                return StartFailedFor(ReaderUnstartableText,
                                      QStringLiteral("%1 was not ready in time").arg(FProcess->program()));
            return EndFor(QString::fromUtf16(TimeLimitText));
        }
        if (FPool.FCancelled || FPool.FStopping)
            return;
        FProcess->waitForReadyRead(int(std::min<qint64>(LookMs, FDeadline.remainingTime())));
    }
}

void TReaderSlot::Answered(const QByteArray& Line)
{
    if (!FReady) {
        if (Line != QByteArrayView(ReaderReady))
            return StartFailedFor(ReaderUnstartableText,
                                  QStringLiteral("%1 was not ready: it wrote %2")
                                      .arg(FProcess->program(), QString::fromLocal8Bit(Line.left(80)).trimmed()));
        FReady = true;
        FPool.Started();
        FDeadline.setRemainingTime(TMovieProbe::ClockLimitMs);
        return;
    }
    const auto answer = ParseAnswer(std::string_view(Line.constData(), std::size_t(Line.size())));
    if (!answer || answer->Id != FSent.front().Request->Id)
        return EndFor(QString::fromUtf16(ReaderFailedText));
    const qint64 size = FSent.front().Request->Size;
    switch (answer->Failure) {
    case TReadFailure::Memory:
        return EndFor(QString::fromUtf16(MemoryLimitText));
    case TReadFailure::Time:
        return EndFor(QString::fromUtf16(TimeLimitText));
    case TReadFailure::None:
    case TReadFailure::Unread:
    case TReadFailure::Changed:
    case TReadFailure::Unopened:
        break;
    }
    TMovieInfo info;
    if (answer->Failure == TReadFailure::None)
        info = MovieInfoFrom(MovieFieldsFrom(*answer), size);
    else if (answer->Failure == TReadFailure::Unread)
        info = MovieInfoFrom(TMovieFields{}, size);
    else
        info = Unreadable();
    const qsizetype index = FSent.front().Index;
    FSent.pop_front();
    if (!FSent.empty())
        FDeadline.setRemainingTime(TMovieProbe::ClockLimitMs);
    FPool.Deliver(index, info);
}

void TReaderSlot::EndFor(const QString& Reason)
{
    EndReader();
    const TMovie first = std::move(FSent.front());
    FSent.pop_front();
    FWaiting.insert(FWaiting.begin(), std::make_move_iterator(FSent.begin()), std::make_move_iterator(FSent.end()));
    FSent.clear();
    FPool.Deliver(first.Index, Unavailable(first.Request->Size, Reason));
}

void TReaderSlot::StartFailedFor(const char16_t* Reason, const QString& Error)
{
    FPool.StartFailed(Reason, Error);
    EndFor(QString::fromUtf16(Reason));
}

bool TReaderSlot::StartReader()
{
    QString program;
    if (!FPool.ProgramToStart(program))
        return false;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
    ++FPool.FStarts;
    if (!process->waitForStarted(StartLimitMs)) {
        FPool.StartFailed(ReaderUnstartableText, process->errorString());
        return false;
    }
    // The requests go at once: the reader takes them once it is ready.
    FProcess = std::move(process);
    ++FPool.FRunning;
    FReady = false;
    FDeadline.setRemainingTime(StartLimitMs);
    return true;
}

void TReaderSlot::EndReader()
{
    if (!FProcess)
        return;
    FProcess->kill();
    FProcess->waitForFinished(StartLimitMs);
    FProcess.reset();
    --FPool.FRunning;
}

void TReaderSlot::CloseReader()
{
    if (!FProcess)
        return;
    // End of input ends the reader; one busy with a file is ended.
    FProcess->closeWriteChannel();
    if (!FProcess->waitForFinished(1000))
        EndReader();
    FProcess.reset();
    --FPool.FRunning;
}

TReaderPool::TReaderPool(std::optional<QStringList> Folders, int Readers)
    : FFolders(std::move(Folders)), FReaders(Readers > 0 ? Readers : TMovieProbe::DefaultReaders())
{
}

TReaderPool::~TReaderPool()
{
    End();
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWork.notify_all();
    for (auto& slot : FSlots)
        slot->wait();
}

void TReaderPool::Begin(const QStringList& Paths)
{
    End();
    std::unique_lock lock(FMutex);
    FPaths = Paths;
    FReading = true;
    FNext = FFirst = 0;
    FAnswers.clear();
    FActive = 1;
    if (FProven)
        Spread();
    else
        Slots();
    FWork.notify_all();
}

void TReaderPool::Spread()
{
    // One movie alone starts one reader.
    FActive = int(std::clamp<qsizetype>(FPaths.size(), 1, FReaders));
    Slots();
}

void TReaderPool::Slots()
{
    while (int(FSlots.size()) < FActive) {
        FSlots.push_back(std::make_unique<TReaderSlot>(*this, int(FSlots.size())));
        FSlots.back()->setObjectName(QStringLiteral("movie reader %1").arg(FSlots.size()));
        FSlots.back()->start();
    }
}

std::optional<TMovieInfo> TReaderPool::Next()
{
    std::unique_lock lock(FMutex);
    if (!FReading || FFirst >= FPaths.size())
        return std::nullopt;
    FDone.wait(lock, [this] { return !FAnswers.empty() && FAnswers.front(); });
    std::optional<TMovieInfo> info = std::move(FAnswers.front());
    FAnswers.pop_front();
    if (++FFirst == FPaths.size())
        Ended();
    FWork.notify_all();
    return info;
}

void TReaderPool::End()
{
    std::unique_lock lock(FMutex);
    if (!FReading)
        return;
    FCancelled = true;
    FWork.notify_all();
    FDone.wait(lock, [this] { return FInHand == 0; });
    Ended();
    FWork.notify_all();
}

void TReaderPool::Ended()
{
    FReading = false;
    FPaths.clear();
    FAnswers.clear();
    FCancelled = false;
    FActive = 1;
}

void TReaderPool::Run(const QStringList& Paths, const TMovieProbe::TAnswer& Answer)
{
    Begin(Paths);
    for (qsizetype i = 0; i < Paths.size(); ++i)
        if (!Answer(i, *Next()))
            break;
    End();
}

bool TReaderPool::MayTake(int Slot, qsizetype Held) const
{
    if (!FReading || FCancelled || Slot >= FActive || FNext >= FPaths.size())
        return false;
    // Answers wait for the one before them: a movie that takes long holds back how far the
    // others read ahead, and so the answers kept.
    const qsizetype ahead = std::max<qsizetype>(64, qsizetype(4) * FReaders * RequestsAhead);
    // Few movies are shared out, so that each reader has some.
    const qsizetype share = (FPaths.size() - FFirst + FActive - 1) / FActive;
    return FNext < FFirst + ahead && Held < std::clamp<qsizetype>(share, 1, RequestsAhead);
}

qsizetype TReaderPool::Take(QString& Path)
{
    Path = FPaths.at(FNext);
    FAnswers.emplace_back();
    ++FInHand;
    return FNext++;
}

void TReaderPool::Deliver(qsizetype Index, const TMovieInfo& Info)
{
    {
        const std::lock_guard lock(FMutex);
        FAnswers[std::size_t(Index - FFirst)] = Info;
        --FInHand;
    }
    FDone.notify_one();
}

bool TReaderPool::ProgramToStart(QString& Program)
{
    const std::lock_guard lock(FMutex);
    if (FFailedStarts >= TMovieProbe::MaxFailedStarts)
        return false;
    const QString name = TMovieProbe::ReaderFileName();
    if (name.isEmpty()) {
        FFailedStarts = TMovieProbe::MaxFailedStarts; // nothing to try again
        FStartFailure = QString::fromUtf16(NoReaderText);
        FStartError = QStringLiteral("not built for this platform");
        return false;
    }
    const QStringList folders = FFolders ? *FFolders : TMovieProbe::DefaultReaderFolders();
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder), name);
        if (file.isFile() && file.isExecutable()) {
            Program = file.absoluteFilePath();
            return true;
        }
    }
    FProven = false;
    ++FFailedStarts;
    FStartFailure = QString::fromUtf16(ReaderMissingText);
    FStartError = name + QStringLiteral(" not found in ") + folders.join(QStringLiteral(", "));
    return false;
}

void TReaderPool::StartFailed(const char16_t* Reason, const QString& Error)
{
    const std::lock_guard lock(FMutex);
    FProven = false;
    ++FFailedStarts;
    FStartFailure = QString::fromUtf16(Reason);
    FStartError = Error;
}

void TReaderPool::Started()
{
    {
        const std::lock_guard lock(FMutex);
        FFailedStarts = 0;
        FStartError.clear();
        // The others start once one has: a reader that cannot start costs the first movie
        // alone, as it would one after another, rather than one movie a core.
        if (FProven)
            return;
        FProven = true;
        if (FReading)
            Spread();
    }
    FWork.notify_all();
}

QString TReaderPool::StartFailure() const
{
    const std::lock_guard lock(FMutex);
    return FStartFailure;
}

QString TReaderPool::StartError() const
{
    const std::lock_guard lock(FMutex);
    return FStartError;
}

} // namespace verandel
