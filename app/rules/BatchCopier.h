#pragma once
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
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

    // Stops the copy under way, which is undone unless it is complete, and starts no other: a
    // copy is never left half done.
    void Cancel();
    // While held, no copy starts and nothing is asked; the copy under way goes on.
    void Hold(bool Held);

signals:
    void Started(int Row);
    // The bytes of the row's copy written so far, from 0 once its data begins.
    void Progress(int Row, qint64 Done);
    void Copied(int Row, const verandel::TCopyResult& Result);
    // The rows left uncopied by a cancel, in order: the copy undone among them.
    void Cancelled(const QList<int>& Rows);

protected:
    void run() override;

private:
    // Waits while held; false once cancelled.
    bool MayGoOn();

    QList<TJob> FJobs;
    TReplaceQuestion FAskReplace;
    std::atomic<bool> FCancelled = false;
    QMutex FHoldLock;
    QWaitCondition FReleased;
    bool FHeld = false;
};

} // namespace verandel

Q_DECLARE_METATYPE(verandel::TCopyResult)
