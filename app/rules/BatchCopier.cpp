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

void TBatchCopier::run()
{
    // Not paced by the receiver: a round trip to the window's thread a file costs up to a timer
    // tick where the window system defers posted events.
    for (qsizetype i = 0; i < FJobs.size(); ++i) {
        if (FCancelled) {
            QList<int> left;
            for (qsizetype k = i; k < FJobs.size(); ++k)
                left << FJobs[k].Row;
            emit Cancelled(left);
            return;
        }
        const TJob& job = FJobs[i];
        emit Started(job.Row);
        emit Copied(job.Row, ShellCopyFile(job.Source, job.Destination, job.Size, FAskReplace));
    }
}

} // namespace verandel
