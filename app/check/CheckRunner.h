#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <optional>

namespace verandel {

class TSiteCheck;

// Reads a site's pages for a check (ReadSitePages), or makes its repairs, off the window's thread,
// with a large stack of its own (a page's parse may need one); the movies are read where the
// window reads them. The check is the runner's while it runs: read it only once it is done.
class TCheckRunner : public QThread {
    Q_OBJECT
public:
    explicit TCheckRunner(TSiteCheck& Check, QObject* Parent = nullptr);
    ~TCheckRunner() override;

    // The walk and the pages; Progress tells how far it is.
    void StartPages();
    // The repairs of Pages, one after the other; Repaired tells each page's findings.
    void StartRepairs(const QStringList& Pages);
    // Stops between pages and movies: what was read is concluded.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }

signals:
    // Step 0: pages read.
    void Progress(int Step, qsizetype Done, qsizetype Total, const QString& Current);
    void Repaired(const QList<qsizetype>& Findings);

protected:
    void run() override;

private:
    TSiteCheck& FCheck;
    std::optional<QStringList> FRepairs; // set for a run of repairs
    std::atomic<bool> FCancelled = false;
};

} // namespace verandel
