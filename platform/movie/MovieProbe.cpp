#include "platform/movie/MovieProbe.h"

#include "platform/system/FileIdentity.h"
#include "platform/movie/MovieReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace verandel {

namespace {

// Starting a process is the system's time, not the file's: a busy machine may take long.
constexpr int StartLimitMs = 30000;

TMovieInfo Unavailable(qint64 Size, const QString& Reason)
{
    TMovieInfo Info;
    Info.State = msUnavailable;
    Info.SizeBytes = Size;
    Info.Reason = Reason;
    return Info;
}

TMovieInfo Unreadable()
{
    TMovieInfo Info;
    Info.State = msUnreadable;
    return Info;
}

} // namespace

TMovieProbe::TMovieProbe() : FUseDefaults(true) { }

TMovieProbe::TMovieProbe(const QStringList& Folders) : FUseDefaults(false), FFolders(Folders) { }

TMovieProbe::~TMovieProbe()
{
    if (FProcess) {
        // End of input ends the reader; one busy with a file is ended.
        FProcess->closeWriteChannel();
        if (!FProcess->waitForFinished(1000))
            EndReader();
    }
}

QString TMovieProbe::ReaderFileName()
{
#ifdef VERANDEL_MOVIE_READER
    return QStringLiteral(VERANDEL_MOVIE_READER);
#else
    return QString();
#endif
}

QStringList TMovieProbe::DefaultReaderFolders()
{
    QStringList Folders;
    const QString Program = QCoreApplication::applicationDirPath();
    if (!Program.isEmpty()) {
        Folders << Program;
#ifdef VERANDEL_MOVIE_READER_INSTALL_DIR
        Folders << QDir::cleanPath(Program + QLatin1Char('/') + QStringLiteral(VERANDEL_MOVIE_READER_INSTALL_DIR));
#endif
    }
    return Folders;
}

bool TMovieProbe::ReaderRunning() const
{
    return FProcess && FProcess->state() == QProcess::Running;
}

void TMovieProbe::EndReader()
{
    if (!FProcess)
        return;
    FProcess->kill();
    FProcess->waitForFinished(StartLimitMs);
    FProcess.reset();
}

QProcess* TMovieProbe::StartFailed(const char16_t* Reason, const QString& Error)
{
    ++FFailedStarts;
    FStartFailure = QString::fromUtf16(Reason);
    FStartError = Error;
    return nullptr;
}

QProcess* TMovieProbe::Reader()
{
    if (ReaderRunning())
        return FProcess.get();
    FProcess.reset();
    if (FFailedStarts >= MaxFailedStarts)
        return nullptr;
    const QString Name = ReaderFileName();
    if (Name.isEmpty()) {
        FFailedStarts = MaxFailedStarts; // nothing to try again
        FStartFailure = QString::fromUtf16(NoReaderText);
        FStartError = QStringLiteral("not built for this platform");
        return nullptr;
    }
    QString Program;
    const QStringList Folders = FUseDefaults ? DefaultReaderFolders() : FFolders;
    for (const QString& Folder : Folders) {
        const QFileInfo File(QDir(Folder), Name);
        if (File.isFile() && File.isExecutable()) {
            Program = File.absoluteFilePath();
            break;
        }
    }
    if (Program.isEmpty())
        return StartFailed(ReaderMissingText,
                           Name + QStringLiteral(" not found in ") + Folders.join(QStringLiteral(", ")));
    auto Process = std::make_unique<QProcess>();
    Process->setProgram(Program);
    Process->setStandardErrorFile(QProcess::nullDevice());
    Process->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
    ++FStarts;
    const QDeadlineTimer Deadline(StartLimitMs);
    if (!Process->waitForStarted(StartLimitMs))
        return StartFailed(ReaderUnstartableText, Process->errorString());
    bool Ready = true;
    while (Ready && !Process->canReadLine())
        Ready = Process->waitForReadyRead(int(Deadline.remainingTime())) || Process->canReadLine();
    if (!Ready || Process->readLine() != QByteArray(ReaderReady)) {
        // Ended before it was ready (a damaged copy, a missing library, killed); or not ready in
        // time, or no reader at all.
        const bool Ended = !Ready && !Deadline.hasExpired()
            && (Process->state() == QProcess::NotRunning || Process->waitForFinished(int(Deadline.remainingTime())));
        const QString Error = Ended ? QStringLiteral("%1 ended with %2 before it was ready")
                                          .arg(Program)
                                          .arg(Process->exitStatus() == QProcess::CrashExit
                                                   ? QStringLiteral("a crash")
                                                   : QStringLiteral("exit code %1").arg(Process->exitCode()))
                                    : QStringLiteral("%1 was not ready: %2").arg(Program, Process->errorString());
        Process->kill();
        Process->waitForFinished(StartLimitMs);
        return StartFailed(Ended ? ReaderEndedText : ReaderUnstartableText, Error);
    }
    FFailedStarts = 0;
    FStartError.clear();
    FProcess = std::move(Process);
    return FProcess.get();
}

TMovieInfo TMovieProbe::Ask(const TReadRequest& Request, qint64 Size)
{
    QProcess* Process = Reader();
    if (!Process)
        return Unavailable(Size, FStartFailure);
    const QByteArray Line = RequestLine(Request);
    const QDeadlineTimer Deadline(TimeLimitMs);
    bool Alive = Process->write(Line) == Line.size();
    while (Alive && Process->bytesToWrite() > 0)
        Alive = Process->waitForBytesWritten(int(Deadline.remainingTime()));
    while (Alive && !Process->canReadLine())
        Alive = Process->waitForReadyRead(int(Deadline.remainingTime())) || Process->canReadLine();
    if (!Alive) {
        const bool TimedOut = Deadline.hasExpired() && Process->state() == QProcess::Running;
        EndReader();
        return Unavailable(Size, QString::fromUtf16(TimedOut ? TimeLimitText : ReaderFailedText));
    }
    const auto Answer = ParseAnswer(Process->readLine());
    if (!Answer) {
        EndReader();
        return Unavailable(Size, QString::fromUtf16(ReaderFailedText));
    }
    switch (Answer->Failure) {
    case TReadFailure::None:
        return MovieInfoFrom(Answer->Fields, Size);
    case TReadFailure::Memory:
        EndReader();
        return Unavailable(Size, QString::fromUtf16(MemoryLimitText));
    case TReadFailure::Changed:
    case TReadFailure::Unopened:
        break;
    }
    return Unreadable();
}

TMovieInfo TMovieProbe::Inspect(const QString& Path)
{
    const QFileInfo File(Path);
    // Only regular files: a folder has nothing to read and a pipe could block the reader.
    if (!File.isFile() || !File.isReadable())
        return Unreadable();
    TReadRequest Request;
    Request.Path = File.absoluteFilePath();
    const auto Identity = RegularFileIdentity(Request.Path);
    if (!Identity)
        return Unreadable();
    Request.Size = Identity->Size;
    Request.Device = Identity->Device;
    Request.Inode = Identity->Inode;
    return Ask(Request, Request.Size);
}

void TMovieProbe::InspectAll(const QStringList& Paths, const TAnswer& Answer)
{
    for (qsizetype i = 0; i < Paths.size(); ++i)
        if (!Answer(i, Inspect(Paths[i])))
            return;
}

} // namespace verandel
