#include "app/check/CheckRunner.h"

#include "app/check/SiteCheck.h"
#include "platform/movie/MovieProbe.h"

namespace verandel {

TCheckRunner::TCheckRunner(TSiteCheck& Check, std::optional<QStringList> ReaderFolders, QObject* Parent)
    : QThread(Parent), FCheck(Check), FReaderFolders(std::move(ReaderFolders))
{
    setStackSize(64u << 20);
}

TCheckRunner::~TCheckRunner()
{
    Cancel();
    wait();
}

void TCheckRunner::StartCheck()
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
    auto probe = FReaderFolders ? std::make_unique<TMovieProbe>(*FReaderFolders) : std::make_unique<TMovieProbe>();
    RunSiteCheck(
        FCheck, *probe,
        [this](int Step, qsizetype Done, qsizetype Total, const QString& Current) {
            emit Progress(Step, Done, Total, Current);
        },
        [this] { return FCancelled.load(); });
}

} // namespace verandel
