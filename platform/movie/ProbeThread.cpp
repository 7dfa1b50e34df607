#include "platform/movie/ProbeThread.h"

#include "platform/movie/MovieProbe.h"

#include <QEventLoop>
#include <memory>
#include <mutex>

namespace verandel {

// Lives on the thread; the probe and its readers are made there, on first use. The movies asked
// for meanwhile are read together, on as many readers as the machine has cores.
class TProbeWorker : public QObject {
    Q_OBJECT
public:
    explicit TProbeWorker(std::optional<QStringList> Folders) : FFolders(std::move(Folders)) { }

    // On the asker's thread: whether the queue was empty.
    bool Queue(quint64 Ticket, const QString& Path)
    {
        const std::lock_guard lock(FMutex);
        FQueue.append({Ticket, Path});
        return FQueue.size() == 1;
    }

    // On the thread: what is queued, until nothing is.
    void ReadQueued()
    {
        if (!FProbe)
            FProbe = FFolders ? std::make_unique<TMovieProbe>(*FFolders) : std::make_unique<TMovieProbe>();
        for (;;) {
            QList<std::pair<quint64, QString>> queued;
            {
                const std::lock_guard lock(FMutex);
                queued.swap(FQueue);
            }
            if (queued.isEmpty())
                return;
            QStringList paths;
            for (const auto& [ticket, path] : queued)
                paths << path;
            FProbe->InspectAll(paths, [&](qsizetype Index, const TMovieInfo& Info) {
                // What is queued is dropped.
                if (QThread::currentThread()->isInterruptionRequested())
                    return false;
                emit Done(queued[Index].first, paths[Index], Info);
                return true;
            });
        }
    }

signals:
    void Done(quint64 Ticket, const QString& Path, const verandel::TMovieInfo& Info);

private:
    std::optional<QStringList> FFolders;
    std::unique_ptr<TMovieProbe> FProbe;
    std::mutex FMutex;
    QList<std::pair<quint64, QString>> FQueue;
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
    // What is queued is dropped; the movie being read ends within its bound, and the others
    // being read with it at once.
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
    const quint64 ticket = ++FLast;
    if (FWorker->Queue(ticket, Path))
        QMetaObject::invokeMethod(
            FWorker,
            [worker = FWorker] {
                if (!QThread::currentThread()->isInterruptionRequested())
                    worker->ReadQueued();
            },
            Qt::QueuedConnection);
    return ticket;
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
