/*
 * Runs one of two jobs on the thread, chosen by whether FRepairs holds a list; both start methods
 * set it and clear FCancelled before start().
 */
#include "app/check/CheckRunner.h"

#include "app/check/SiteCheck.h"

namespace verandel {

TCheckRunner::TCheckRunner(TSiteCheck& Check, QObject* Parent) : QThread(Parent), FCheck(Check)
{
    // 64 MiB; it takes effect at the next start().
    setStackSize(64u << 20);
}

TCheckRunner::~TCheckRunner()
{
    // The thread uses FCheck and this object's members, so it must end before they go.
    Cancel();
    wait();
}

void TCheckRunner::StartPages()
{
    FRepairs.reset();
    FCancelled = false;
    start();
}

void TCheckRunner::StartRepairs(const QStringList& Pages)
{
    FRepairs = Pages;
    FCancelled = false;
    start();
}

void TCheckRunner::run()
{
    if (FRepairs) {
        for (const QString& page : *FRepairs) {
            if (FCancelled)
                return;
            emit Repaired(FCheck.Repair(page));
        }
        return;
    }
    ReadSitePages(
        FCheck,
        [this](int Step, qsizetype Done, qsizetype Total, const QString& Current) {
            emit Progress(Step, Done, Total, Current);
        },
        [this] { return FCancelled.load(); });
}

} // namespace verandel
