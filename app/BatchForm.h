#pragma once
#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/rules/Batch.h"
#include "app/rules/BatchCopier.h"
#include "app/BatchModel.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace verandel {

class TProbeThread;

// The list of several movies taken in at once: one editable row each (TBatchModel), made all in one
// go with the rules of the window (TBatchRun). The copies run off the GUI thread and can be
// cancelled between files.
class TBatchForm : public QDialog {
    Q_OBJECT
public:
    // What the batch made: the tags (CP932 bytes) and the rows they were made for, in row order.
    using TMadeEvent = std::function<void(const QList<std::string>& Tags, const QList<TBatchRow>& Rows)>;

    // Window: the page, folders and data kind as the main window holds them.
    // Each row's movie is read by Probes, the list meanwhile open.
    TBatchForm(QList<TBatchRow> Rows, const TMakeInputs& Window, TProbeThread& Probes, QWidget* Owner = nullptr);
    ~TBatchForm() override;

    // The list's own size, where the screen has the room.
    static constexpr int ListWidth = 900;
    static constexpr int ListHeight = 420;

    TMadeEvent OnMade;

    bool Running() const { return FCopier != nullptr; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void reject() override;

private slots:
    void MakeAll();
    void MoveUp();
    void MoveDown();
    void Remove();
    void CancelCopies();

private:
    // The steps of making the list.
    void MakeTable();
    void MakeButtons();
    void LayOut(QWidget* Owner);
    void MoveRow(int From, int To);
    // The columns' widths for their contents, then shared out over the list's width.
    void MeasureColumns();
    void SpreadColumns();
    // The results of the run, by row.
    void ShowResults();
    // The same once the events at hand are handled: one update of the column for many copies,
    // each of which would fit every column to its contents again.
    void ShowResultsSoon();
    // While copies run, the rows stay as they are.
    void SetRunning(bool Running);
    // The question of a copy, asked on the GUI thread for the copier: yes or no to all is kept.
    bool AskReplace(const QString& Destination);
    void Copied(int Row, const TCopyResult& Result);
    // The bar at the bytes copied: those of the finished copies and Current of the one under way.
    void ShowBytes(qint64 Current);
    void Finish();
    // A close while copies run: asks, the copies held meanwhile; then cancels and waits. False
    // keeps the dialog open.
    bool MayClose();

    TMakeInputs FWindow;
    TBatchModel* FModel;
    TProbeThread& FProbes;
    QTableView* FTable;
    QPushButton* FUp;
    QPushButton* FDown;
    QPushButton* FRemove;
    QPushButton* FMake;
    QPushButton* FCancel;
    QPushButton* FClose;
    QProgressBar* FProgress;
    int FCopiedCount = 0; // of the copies under way
    QList<qint64> FJobSizes; // by row, of the copies under way
    qint64 FBytesTotal = 0;
    qint64 FBytesCopied = 0; // by the finished copies
    QLabel* FCurrent;
    QLabel* FDetails; // the current row's path and what it holds
    int FContentWidths[TBatchModel::cCount] = {};

    // One run of MakeAll.
    TBatchRun FRun;
    std::unique_ptr<TBatchCopier> FCopier;
    std::optional<bool> FReplaceAll;
    QTimer* FShowResults;
    bool FAskingClose = false; // the summary waits for the answer
    bool FFinishWaits = false;
    bool FClosing = false;
};

} // namespace verandel
