#include "app/BatchForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/BatchModel.h"
#include "platform/movie/ProbeThread.h"
#include "app/rules/CopyMessages.h"
#include "app/VoiceDelegate.h"
#include "platform/widgets/Dialogs.h"
#include "platform/system/NativePath.h"
#include "platform/system/ShownName.h"

namespace verandel {

TBatchForm::TBatchForm(QList<TBatchRow> Rows, const TMakeInputs& Window, TProbeThread& Probes, QWidget* Owner)
    : QDialog(Owner), FWindow(Window), FModel(new TBatchModel(std::move(Rows), this)), FProbes(Probes)
{
    connect(&FProbes, &TProbeThread::Inspected, FModel,
            [this](quint64 Ticket, const QString&, const TMovieInfo& Info) { FModel->SetMovie(Ticket, Info); });
    for (int r = 0; r < FModel->rowCount(); ++r)
        FModel->SetInspection(r, FProbes.Inspect(FModel->Rows()[r].File));
    setObjectName(QStringLiteral("BatchForm"));
    setWindowTitle(QStringLiteral("複数のムービー"));
    MakeTable();
    MakeButtons();
    LayOut(Owner);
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

void TBatchForm::MakeTable()
{
    FTable = new QTableView(this);
    FTable->setObjectName(QStringLiteral("tbl_movies"));
    FTable->setModel(FModel);
    FTable->setItemDelegateForColumn(TBatchModel::cVoice, new TVoiceDelegate(FTable));
    // The cell under the mouse is known, so that its 音声 box lights up as a combo box does.
    FTable->viewport()->setAttribute(Qt::WA_Hover);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A text longer than its column ends in "…" (its tooltip holds it whole), on its one line.
    FTable->setWordWrap(false);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setAccessibleName(QStringLiteral("ムービーの一覧"));
    // サイズ and 内容 are told by the line under the list and the file's tooltip, so that the
    // columns a user edits and 結果 fit the list's width.
    FTable->setColumnHidden(TBatchModel::cSize, true);
    FTable->setColumnHidden(TBatchModel::cSummary, true);
    FTable->setColumnHidden(TBatchModel::cCopyName, FWindow.Page != mmCopy);
    // Columns fit their contents, measured again a moment after the rows change rather than on
    // every change: with thousands of rows each measure reads them all. They share the list's
    // width, which they follow when the list is resized.
    QHeaderView* header = FTable->horizontalHeader();
    header->setResizeContentsPrecision(500);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    FTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* refit = new QTimer(this);
    refit->setSingleShot(true);
    refit->setInterval(200);
    connect(refit, &QTimer::timeout, this, &TBatchForm::MeasureColumns);
    connect(FModel, &QAbstractItemModel::dataChanged, refit, qOverload<>(&QTimer::start));
    connect(FModel, &QAbstractItemModel::rowsRemoved, refit, qOverload<>(&QTimer::start));
    FTable->viewport()->installEventFilter(this);
    // Delete does what 削除 does, where the list has the focus (not in a cell being edited).
    auto* remove = new QShortcut(QKeySequence::Delete, FTable, nullptr, nullptr, Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, [this] {
        if (FRemove->isEnabled())
            Remove();
    });
}

void TBatchForm::MakeButtons()
{
    auto button = [this](const char* Name, const QString& Caption) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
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
    FProgress->setAccessibleName(QStringLiteral("コピーの進み具合"));
    FProgress->setValue(0);
    // Only while copies run; its place is kept meanwhile, so that nothing moves.
    QSizePolicy kept = FProgress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    FProgress->setSizePolicy(kept);
    FProgress->hide();
    FCurrent = new QLabel(this);
    FCurrent->setObjectName(QStringLiteral("lbl_current"));
    FDetails = new QLabel(this);
    FDetails->setObjectName(QStringLiteral("lbl_details"));
    FDetails->setWordWrap(true);
    FDetails->setTextFormat(Qt::PlainText);
    FDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
    const auto showDetails = [this] {
        const int row = FTable->currentIndex().row();
        FDetails->setText(row >= 0 && row < FModel->rowCount() ? FModel->Details(row) : QString());
    };
    connect(FTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, showDetails);
    connect(FModel, &QAbstractItemModel::dataChanged, this, showDetails);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, showDetails);
    connect(FModel, &QAbstractItemModel::rowsMoved, this, showDetails);
}

void TBatchForm::LayOut(QWidget* Owner)
{
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {FUp, FDown, FRemove})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {FMake, FCancel, FClose})
        buttons->addWidget(b);
    auto* progress = new QHBoxLayout;
    progress->addWidget(FProgress, 1);
    progress->addWidget(FCurrent, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FTable);
    // Two lines of the path and what it holds, so that the list keeps its place when they wrap.
    FDetails->setMinimumHeight(2 * FDetails->fontMetrics().lineSpacing());
    FDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(FDetails);
    layout->addLayout(progress);
    layout->addLayout(buttons);
    setSizeGripEnabled(true);
    // The list's own size, on a screen that has the room.
    QSize size(ListWidth, ListHeight);
    if (const QScreen* screen = Owner ? Owner->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    MeasureColumns();
    if (FModel->rowCount() > 0)
        FTable->setCurrentIndex(FModel->index(0, TBatchModel::cFile));
}

TBatchForm::~TBatchForm() = default;

void TBatchForm::MeasureColumns()
{
    FTable->resizeColumnsToContents();
    for (int c = 0; c < TBatchModel::cCount; ++c)
        FContentWidths[c] = FTable->horizontalHeader()->sectionSize(c);
    SpreadColumns();
}

void TBatchForm::SpreadColumns()
{
    QHeaderView* header = FTable->horizontalHeader();
    const int room = FTable->viewport()->width();
    if (room <= 0)
        return;
    // The boxes keep their width; the texts share the rest, the narrow ones whole and the
    // widest cut to one width where all do not fit; room left over goes to 結果.
    QList<int> texts;
    int fixed = 0;
    for (int c = 0; c < TBatchModel::cCount; ++c) {
        if (FTable->isColumnHidden(c))
            continue;
        if (c == TBatchModel::cVoice || c == TBatchModel::cNoPicture)
            fixed += FContentWidths[c];
        else
            texts << c;
    }
    const int share = qMax(0, room - fixed);
    std::sort(texts.begin(), texts.end(), [this](int A, int B) { return FContentWidths[A] < FContentWidths[B]; });
    int left = share;
    QMap<int, int> widths;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int fair = left / int(texts.size() - i);
        const int width = qMin(FContentWidths[texts[i]], fair);
        widths[texts[i]] = width;
        left -= width;
    }
    widths[TBatchModel::cResult] += qMax(0, left);
    for (int c = 0; c < TBatchModel::cCount; ++c)
        if (!FTable->isColumnHidden(c))
            header->resizeSection(c, widths.contains(c) ? widths[c] : FContentWidths[c]);
}

bool TBatchForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FTable->viewport() && Event->type() == QEvent::Resize)
        SpreadColumns();
    return QDialog::eventFilter(Watched, Event);
}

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

void TBatchForm::ShowBytes(qint64 Current)
{
    if (FBytesTotal > 0)
        FProgress->setValue(int((FBytesCopied + Current) * 1000 / FBytesTotal));
}

void TBatchForm::ShowResultsSoon()
{
    if (!FShowResults->isActive())
        FShowResults->start();
}

void TBatchForm::SetRunning(bool Running)
{
    FProgress->setVisible(Running);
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
    FJobSizes = QList<qint64>(FModel->rowCount(), 0);
    FBytesTotal = FBytesCopied = 0;
    for (const TBatchCopier::TJob& job : jobs) {
        FJobSizes[job.Row] = job.Size;
        FBytesTotal += job.Size;
    }
    // Per mille of the bytes: the sizes add up past an int's range.
    FProgress->setRange(0, 1000);
    FProgress->setValue(0);
    FCopiedCount = 0;
    SetRunning(true);
    const int total = int(jobs.size());
    FCopier = std::make_unique<TBatchCopier>(std::move(jobs), [this](const QString& Target) {
        bool answer = false;
        QMetaObject::invokeMethod(
            this, [&] { answer = AskReplace(Target); }, Qt::BlockingQueuedConnection);
        return answer;
    });
    connect(FCopier.get(), &TBatchCopier::Started, this, [this, total](int Row) {
        FCurrent->setText(
            QStringLiteral("%1/%2: %3").arg(FCopiedCount + 1).arg(total).arg(ShownName(FModel->Rows()[Row].File)));
    });
    connect(FCopier.get(), &TBatchCopier::Progress, this, [this](int, qint64 Done) { ShowBytes(Done); });
    connect(FCopier.get(), &TBatchCopier::Copied, this, &TBatchForm::Copied);
    connect(FCopier.get(), &TBatchCopier::Cancelled, this, [this](const QList<int>& Rows) {
        FRun.Cancelled(Rows);
        ShowResultsSoon();
    });
    connect(FCopier.get(), &QThread::finished, this, &TBatchForm::Finish);
    FCopier->start();
}

// Once FReplaceAll has a value no dialog appears. MayClose relies on this to answer no to whatever
// is still asked.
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
    ++FCopiedCount;
    FBytesCopied += FJobSizes.value(Row);
    ShowBytes(0);
    FRun.Copied(Row, Result);
    ShowResultsSoon();
}

// Only sets the copier's flag. The current copy still reports through Copied, the rows left over
// through the Cancelled signal, and Finish then enables the other buttons again.
void TBatchForm::CancelCopies()
{
    if (FCopier)
        FCopier->Cancel();
    FCancel->setEnabled(false);
}

void TBatchForm::Finish()
{
    // The copies ended while the close is asked: the summary comes after the answer.
    if (FAskingClose) {
        FFinishWaits = true;
        return;
    }
    FFinishWaits = false;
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
    // A list closed while its copies ran goes without its summary: the window says what was made.
    if (!FClosing)
        ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption), FRun.Summary());
}

bool TBatchForm::MayClose()
{
    if (!FCopier)
        return true;
    FCopier->Hold(true);
    FAskingClose = true;
    const bool close =
        AskYesNo(this, QString::fromUtf16(QuestionCaption), QStringLiteral("コピーの途中です。中止して閉じますか？"));
    FAskingClose = false;
    FClosing = close;
    if (close) {
        // As 中止: the copy under way is completed or undone, and what the copies report (their
        // tags among it) is taken before the dialog goes.
        FCopier->Cancel();
        while (FCopier && !FFinishWaits)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        FCopier->Hold(false);
    }
    if (FFinishWaits)
        Finish();
    return close;
}

void TBatchForm::closeEvent(QCloseEvent* Event)
{
    if (!MayClose()) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

// Escape comes here without a close event, so the check is needed here too.
void TBatchForm::reject()
{
    if (MayClose())
        QDialog::reject();
}

} // namespace verandel
