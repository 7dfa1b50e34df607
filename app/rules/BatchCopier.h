#pragma once
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

#include "platform/copy/ShellCopyFile.h"

namespace verandel {

// Copies a batch's movies one after another, off the GUI thread.
class TBatchCopier : public QThread {
    Q_OBJECT
public:
    struct TJob {
        int Row;
        QString Source;
        QString Destination;
        qint64 Size; // as measured when the movie was taken in
    };

    // AskReplace is called on this thread; it must get its answer where the user is.
    TBatchCopier(QList<TJob> Jobs, TReplaceQuestion AskReplace, QObject* Parent = nullptr);
    ~TBatchCopier() override;

    // Stops once the copy under way is complete: a copy is never left half done, and none
    // starts after this.
    void Cancel() { FCancelled = true; }

signals:
    void Started(int Row);
    void Copied(int Row, const verandel::TCopyResult& Result);
    // The rows left uncopied by a cancel, in order.
    void Cancelled(const QList<int>& Rows);

protected:
    void run() override;

private:
    QList<TJob> FJobs;
    TReplaceQuestion FAskReplace;
    std::atomic<bool> FCancelled = false;
};

} // namespace verandel

Q_DECLARE_METATYPE(verandel::TCopyResult)
