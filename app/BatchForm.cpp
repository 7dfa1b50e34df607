#include "app/BatchForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/BatchModel.h"
#include "platform/ProbeThread.h"
#include "app/CopyMessages.h"
#include "app/VoiceDelegate.h"
#include "platform/Dialogs.h"
#include "platform/NativePath.h"

namespace verandel {

TBatchForm::TBatchForm(QList<TBatchRow> Rows, const TMakeInputs& Window, TProbeThread& Probes, QWidget* Owner)
    : QDialog(Owner), FWindow(Window), FModel(new TBatchModel(std::move(Rows), this)), FProbes(Probes)
{
    connect(&FProbes, &TProbeThread::Inspected, FModel,
            [this](quint64 ticket, const QString&, const TMovieInfo& info) { FModel->SetMovie(ticket, info); });
    for (int r = 0; r < FModel->rowCount(); ++r)
        FModel->SetInspection(r, FProbes.Inspect(FModel->Rows()[r].File));
    setObjectName(QStringLiteral("BatchForm"));
    setWindowTitle(QStringLiteral("複数のムービー"));
    FTable = new QTableView(this);
    FTable->setObjectName(QStringLiteral("tbl_movies"));
    FTable->setModel(FModel);
    FTable->setItemDelegateForColumn(TBatchModel::cVoice, new TVoiceDelegate(FTable));
    // The cell under the mouse is known, so that its 音声 box lights up as a combo box does.
    FTable->viewport()->setAttribute(Qt::WA_Hover);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns fit their contents, measured again a moment after the rows change rather than on
    // every change: with thousands of rows each measure reads them all.
    QHeaderView* header = FTable->horizontalHeader();
    header->setResizeContentsPrecision(500);
    header->setSectionResizeMode(QHeaderView::Interactive);
    FTable->resizeColumnsToContents();
    auto* refit = new QTimer(this);
    refit->setSingleShot(true);
    refit->setInterval(200);
    connect(refit, &QTimer::timeout, FTable, &QTableView::resizeColumnsToContents);
    connect(FModel, &QAbstractItemModel::dataChanged, refit, qOverload<>(&QTimer::start));
    connect(FModel, &QAbstractItemModel::rowsRemoved, refit, qOverload<>(&QTimer::start));
    FTable->setColumnHidden(TBatchModel::cCopyName, FWindow.Page != mmCopy);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    FUp = button("bbtn_up", QStringLiteral("上へ"));
    FDown = button("bbtn_down", QStringLiteral("下へ"));
    FRemove = button("bbtn_remove", QStringLiteral("削除"));
    FMake = button("bbtn_makeall", QStringLiteral("すべて作成"));
    FCancel = button("bbtn_cancel", QStringLiteral("中止"));
    FClose = button("bbtn_closebatch", QStringLiteral("閉じる"));
    FCancel->setEnabled(false);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pb_copies"));
    FProgress->setValue(0);
    FCurrent = new QLabel(this);
    FCurrent->setObjectName(QStringLiteral("lbl_current"));

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {FUp, FDown, FRemove})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {FMake, FCancel, FClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTable);
    layout->addWidget(FProgress);
    layout->addWidget(FCurrent);
    layout->addLayout(buttons);
    resize(1000, 380);

    connect(FUp, &QPushButton::clicked, this, &TBatchForm::MoveUp);
    connect(FDown, &QPushButton::clicked, this, &TBatchForm::MoveDown);
    connect(FRemove, &QPushButton::clicked, this, &TBatchForm::Remove);
    connect(FMake, &QPushButton::clicked, this, &TBatchForm::MakeAll);
    connect(FCancel, &QPushButton::clicked, this, &TBatchForm::CancelCopies);
    connect(FClose, &QPushButton::clicked, this, &QDialog::close);
    FShowResults = new QTimer(this);
    FShowResults->setSingleShot(true);
    FShowResults->setInterval(0);
    connect(FShowResults, &QTimer::timeout, this, &TBatchForm::ShowResults);
}

TBatchForm::~TBatchForm() = default;

void TBatchForm::MoveRow(int From, int To)
{
    const int count = FModel->rowCount();
    if (From < 0 || To < 0 || From >= count || To >= count)
        return;
    FModel->moveRow(QModelIndex(), From, QModelIndex(), To > From ? To + 1 : To);
    // In a new order, the last run's results are gone.
    FModel->SetResults({});
    FTable->selectRow(To);
}

void TBatchForm::MoveUp()
{
    MoveRow(FTable->currentIndex().row(), FTable->currentIndex().row() - 1);
}

void TBatchForm::MoveDown()
{
    MoveRow(FTable->currentIndex().row(), FTable->currentIndex().row() + 1);
}

void TBatchForm::Remove()
{
    const int row = FTable->currentIndex().row();
    if (row < 0)
        return;
    FModel->removeRow(row);
    FModel->SetResults({});
    if (FModel->rowCount() > 0)
        FTable->selectRow(qMin(row, FModel->rowCount() - 1));
}

void TBatchForm::ShowResults()
{
    FShowResults->stop();
    FModel->SetResults(FRun.Results());
}

void TBatchForm::ShowResultsSoon()
{
    if (!FShowResults->isActive())
        FShowResults->start();
}

void TBatchForm::SetRunning(bool Running)
{
    for (QPushButton* b : {FUp, FDown, FRemove, FMake, FClose})
        b->setEnabled(!Running);
    FCancel->setEnabled(Running);
    FTable->setEditTriggers(Running ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed);
}

void TBatchForm::MakeAll()
{
    // The checks need what each movie holds; every reading has its bound.
    if (FModel->Pending()) {
        SetRunning(true);
        FCancel->setEnabled(false);
        FCurrent->setText(QString::fromUtf16(ReadingMovieText));
        while (const quint64 ticket = FModel->Pending())
            FProbes.Wait(ticket);
        FCurrent->clear();
        SetRunning(false);
    }
    FReplaceAll.reset();
    FRun = PlanBatch(FModel->Rows(), FWindow, NativeSeparator());
    ShowResults();
    if (!FRun.Question().isEmpty() && !AskYesNo(this, QString::fromUtf16(QuestionCaption), FRun.Question()))
        FRun.Decline();
    QList<TBatchCopier::TJob> jobs = FRun.Start();
    ShowResults();
    if (jobs.isEmpty()) {
        Finish();
        return;
    }
    FProgress->setRange(0, int(jobs.size()));
    FProgress->setValue(0);
    SetRunning(true);
    const int total = int(jobs.size());
    FCopier = std::make_unique<TBatchCopier>(std::move(jobs), [this](const QString& target) {
        bool answer = false;
        QMetaObject::invokeMethod(
            this, [&] { answer = AskReplace(target); }, Qt::BlockingQueuedConnection);
        return answer;
    });
    connect(FCopier.get(), &TBatchCopier::Started, this, [this, total](int row) {
        FCurrent->setText(
            QStringLiteral("%1/%2: %3").arg(FProgress->value() + 1).arg(total).arg(FModel->Rows()[row].File));
    });
    connect(FCopier.get(), &TBatchCopier::Copied, this, &TBatchForm::Copied);
    connect(FCopier.get(), &TBatchCopier::Cancelled, this, [this](const QList<int>& rows) {
        FRun.Cancelled(rows);
        ShowResultsSoon();
    });
    connect(FCopier.get(), &QThread::finished, this, &TBatchForm::Finish);
    FCopier->start();
}

bool TBatchForm::AskReplace(const QString& Destination)
{
    if (FReplaceAll)
        return *FReplaceAll;
    switch (AskYesNoToAll(this, QString::fromUtf16(ReplaceCaption), ReplaceQuestion(Destination))) {
    case TAnswer::YesToAll:
        FReplaceAll = true;
        return true;
    case TAnswer::Yes:
        return true;
    case TAnswer::NoToAll:
        FReplaceAll = false;
        return false;
    case TAnswer::No:
        break;
    }
    return false;
}

void TBatchForm::Copied(int Row, const TCopyResult& Result)
{
    FProgress->setValue(FProgress->value() + 1);
    FRun.Copied(Row, Result);
    ShowResultsSoon();
    if (FCopier)
        FCopier->Taken();
}

void TBatchForm::CancelCopies()
{
    if (FCopier)
        FCopier->Cancel();
    FCancel->setEnabled(false);
}

void TBatchForm::Finish()
{
    // Called by the copier's own finished signal: it goes once that has returned.
    if (FCopier)
        FCopier.release()->deleteLater();
    FCurrent->clear();
    ShowResults();
    SetRunning(false);
    if (const QList<std::string> tags = FRun.Tags(); !tags.isEmpty() && OnMade) {
        const TMadeEvent handler = OnMade;
        handler(tags, FRun.MadeRows());
    }
    ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption), FRun.Summary());
}

bool TBatchForm::MayClose()
{
    if (!FCopier)
        return true;
    if (!AskYesNo(this, QString::fromUtf16(QuestionCaption), QStringLiteral("コピーの途中です。中止して閉じますか？")))
        return false;
    // Whatever the copier still asks is answered no; the copy under way is completed, and what
    // it reports (its tag among it) is taken before the dialog goes.
    FReplaceAll = false;
    FCopier->Cancel();
    while (FCopier)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return true;
}

void TBatchForm::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TBatchForm::reject()
{
    if (MayClose())
        QDialog::reject();
}

} // namespace verandel
