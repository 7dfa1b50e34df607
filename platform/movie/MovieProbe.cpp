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
#ifdef VERANDEL_MOVIE_READER_BUILD_DIR
    Folders << QStringLiteral(VERANDEL_MOVIE_READER_BUILD_DIR);
#endif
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

QProcess* TMovieProbe::Reader()
{
    if (ReaderRunning())
        return FProcess.get();
    FProcess.reset();
    if (FCannotStart)
        return nullptr;
    const QString Name = ReaderFileName();
    if (Name.isEmpty()) {
        FCannotStart = true;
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
    if (Program.isEmpty()) {
        FCannotStart = true;
        FStartError = Name + QStringLiteral(" not found in ") + Folders.join(QStringLiteral(", "));
        return nullptr;
    }
    auto Process = std::make_unique<QProcess>();
    Process->setProgram(Program);
    Process->setStandardErrorFile(QProcess::nullDevice());
    Process->start(QIODevice::ReadWrite | QIODevice::Unbuffered);
    ++FStarts;
    const QDeadlineTimer Deadline(StartLimitMs);
    bool Ready = Process->waitForStarted(StartLimitMs);
    while (Ready && !Process->canReadLine())
        Ready = Process->waitForReadyRead(int(Deadline.remainingTime())) || Process->canReadLine();
    if (!Ready || Process->readLine() != QByteArray(ReaderReady)) {
        // A reader that does not start (a damaged copy, a missing library) will not start
        // for the next movie either.
        FCannotStart = true;
        FStartError = Process->errorString();
        Process->kill();
        Process->waitForFinished(StartLimitMs);
        return nullptr;
    }
    FStartError.clear();
    FProcess = std::move(Process);
    return FProcess.get();
}

TMovieInfo TMovieProbe::Ask(const TReadRequest& Request, qint64 Size)
{
    QProcess* Process = Reader();
    if (!Process)
        return Unavailable(Size, QString::fromUtf16(NoReaderText));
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

} // namespace verandel
