#include "app/rules/BatchCopier.h"

namespace verandel {

TBatchCopier::TBatchCopier(QList<TJob> Jobs, TReplaceQuestion AskReplace, QObject* Parent)
    : QThread(Parent), FJobs(std::move(Jobs)), FAskReplace(std::move(AskReplace))
{
    qRegisterMetaType<TCopyResult>();
}

TBatchCopier::~TBatchCopier()
{
    Cancel();
    wait();
}

void TBatchCopier::Cancel()
{
    const QMutexLocker lock(&FHoldLock);
    FCancelled = true;
    FReleased.wakeAll();
}

void TBatchCopier::Hold(bool Held)
{
    const QMutexLocker lock(&FHoldLock);
    FHeld = Held;
    FReleased.wakeAll();
}

bool TBatchCopier::MayGoOn()
{
    QMutexLocker lock(&FHoldLock);
    while (FHeld && !FCancelled)
        FReleased.wait(&FHoldLock);
    return !FCancelled;
}

void TBatchCopier::run()
{
    // Not paced by the receiver: a round trip to the window's thread a file costs up to a timer
    // tick where the window system defers posted events.
    for (qsizetype i = 0; i < FJobs.size(); ++i) {
        const TJob& job = FJobs[i];
        bool stopped = !MayGoOn();
        if (!stopped) {
            emit Started(job.Row);
            const TCopyResult result = ShellCopyFile(
                job.Source, job.Destination, job.Size,
                [this, &stopped](const QString& Target) {
                    // A question waits as a new copy does, and a cancel meanwhile keeps the entry.
                    stopped = !MayGoOn();
                    return !stopped && FAskReplace(Target);
                },
                [this, &job](qint64 Done, qint64) {
                    emit Progress(job.Row, Done);
                    return !FCancelled;
                });
            stopped = stopped || result.Outcome == TCopyResult::Stopped;
            if (!stopped) {
                emit Copied(job.Row, result);
                continue;
            }
        }
        QList<int> left;
        for (qsizetype k = i; k < FJobs.size(); ++k)
            left << FJobs[k].Row;
        emit Cancelled(left);
        return;
    }
}

} // namespace verandel
