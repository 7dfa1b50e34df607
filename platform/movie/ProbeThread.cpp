#include "platform/movie/ProbeThread.h"

#include "platform/movie/MovieProbe.h"

#include <QEventLoop>
#include <memory>

namespace verandel {

// Lives on the thread; the probe and its reader process are made there, on first use.
class TProbeWorker : public QObject {
    Q_OBJECT
public:
    explicit TProbeWorker(std::optional<QStringList> Folders) : FFolders(std::move(Folders)) { }

    void Inspect(quint64 Ticket, const QString& Path)
    {
        if (!FProbe)
            FProbe = FFolders ? std::make_unique<TMovieProbe>(*FFolders) : std::make_unique<TMovieProbe>();
        emit Done(Ticket, Path, FProbe->Inspect(Path));
    }

signals:
    void Done(quint64 Ticket, const QString& Path, const verandel::TMovieInfo& Info);

private:
    std::optional<QStringList> FFolders;
    std::unique_ptr<TMovieProbe> FProbe;
};

TProbeThread::TProbeThread(std::optional<QStringList> Folders, QObject* Parent)
    : QObject(Parent), FWorker(new TProbeWorker(std::move(Folders)))
{
    qRegisterMetaType<TMovieInfo>();
    FWorker->moveToThread(&FThread);
    connect(FWorker, &TProbeWorker::Done, this, [this](quint64 Ticket, const QString& Path, const TMovieInfo& Info) {
        // Answers come in the order asked.
        FDone = Ticket;
        FAnswers.insert(Ticket, Info);
        FAnswers.remove(Ticket - 64); // only the latest are asked for again
        emit Inspected(Ticket, Path, Info);
    });
    FThread.setObjectName(QStringLiteral("movie probe"));
}

TProbeThread::~TProbeThread()
{
    // What is queued is dropped; a movie being read ends within its bound.
    FThread.requestInterruption();
    FThread.quit();
    FThread.wait();
    // Its thread has stopped (or never ran), so no event loop is left to delete it later.
    delete FWorker;
}

quint64 TProbeThread::Inspect(const QString& Path)
{
    if (!FThread.isRunning())
        FThread.start();
    const quint64 Ticket = ++FLast;
    QMetaObject::invokeMethod(
        FWorker,
        [Worker = FWorker, Ticket, Path] {
            if (!QThread::currentThread()->isInterruptionRequested())
                Worker->Inspect(Ticket, Path);
        },
        Qt::QueuedConnection);
    return Ticket;
}

bool TProbeThread::Answered(quint64 Ticket) const
{
    return Ticket <= FDone;
}

TMovieInfo TProbeThread::Wait(quint64 Ticket)
{
    if (!Answered(Ticket)) {
        QEventLoop Loop;
        const auto Connection = connect(this, &TProbeThread::Inspected, &Loop, [&Loop, this, Ticket] {
            if (Answered(Ticket))
                Loop.quit();
        });
        Loop.exec(QEventLoop::ExcludeUserInputEvents);
        disconnect(Connection);
    }
    return FAnswers.value(Ticket);
}

} // namespace verandel

#include "ProbeThread.moc"
