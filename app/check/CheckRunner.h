#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <optional>

namespace verandel {

class TSiteCheck;

// Runs a check, or its repairs, off the window's thread, with a large stack of its own (a page's
// parse may need one). The check is the runner's while it runs: read it only once it is done.
class TCheckRunner : public QThread {
    Q_OBJECT
public:
    // ReaderFolders as for TMovieProbe; without them, its own search.
    TCheckRunner(TSiteCheck& Check, std::optional<QStringList> ReaderFolders = std::nullopt, QObject* Parent = nullptr);
    ~TCheckRunner() override;

    // The whole check; Progress tells how far it is.
    void StartCheck();
    // The repairs of Pages, one after the other; Repaired tells each page's findings.
    void StartRepairs(const QStringList& Pages);
    // Stops between pages and movies: what was read is concluded.
    void Cancel() { FCancelled = true; }

signals:
    // Step 0: pages read, 1: movies read.
    void Progress(int Step, qsizetype Done, qsizetype Total, const QString& Current);
    void Repaired(const QList<qsizetype>& Findings);

protected:
    void run() override;

private:
    TSiteCheck& FCheck;
    std::optional<QStringList> FReaderFolders;
    std::optional<QStringList> FRepairs; // set for a run of repairs
    std::atomic<bool> FCancelled = false;
};

} // namespace verandel
