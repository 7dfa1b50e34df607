#include "app/BatchForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/CopyMessages.h"
#include "platform/Dialogs.h"
#include "platform/NativePath.h"

namespace verandel {

namespace {

const QString Made = QStringLiteral("作成しました");

} // namespace

TBatchForm::TBatchForm(QList<TBatchRow> Rows, const TMakeInputs& Window, QWidget* Owner)
    : QDialog(Owner), FRows(std::move(Rows)), FWindow(Window)
{
    setObjectName(QStringLiteral("BatchForm"));
    setWindowTitle(QStringLiteral("複数のムービー"));
    FTable = new QTableWidget(0, cCount, this);
    FTable->setObjectName(QStringLiteral("tbl_movies"));
    FTable->setHorizontalHeaderLabels({QStringLiteral("ファイル"), QStringLiteral("コピー後ファイル名"),
                                       QStringLiteral("保存されるファイル名"), QStringLiteral("リンクのメッセージ"),
                                       QStringLiteral("音声"), QStringLiteral("映像なし"), QStringLiteral("サイズ"),
                                       QStringLiteral("内容"), QStringLiteral("結果")});
    // The window's own captions, where the headers are short.
    FTable->horizontalHeaderItem(cTitle)->setToolTip(QStringLiteral("データフォルダに保存されるファイル名"));
    FTable->horizontalHeaderItem(cStandby)->setToolTip(QStringLiteral("ダウンロードリンクに表示されるメッセージ"));
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FTable->setColumnHidden(cCopyName, FWindow.Page != mmCopy);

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
    ShowRows();
}

TBatchForm::~TBatchForm() = default;

void TBatchForm::ShowRows()
{
    FTable->setRowCount(int(FRows.size()));
    for (int r = 0; r < FRows.size(); ++r) {
        const TBatchRow& row = FRows[r];
        auto text = [this, r](int column, const QString& value, bool editable) {
            auto* item = new QTableWidgetItem(value);
            if (!editable)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            FTable->setItem(r, column, item);
        };
        text(cFile, NamePart(row.File), false);
        FTable->item(r, cFile)->setToolTip(row.File);
        text(cCopyName, row.CopyName, true);
        text(cTitle, row.Title, true);
        text(cStandby, row.Standby, true);
        auto* voice = new QComboBox;
        voice->addItems(VoiceLabels());
        voice->setCurrentIndex(int(row.Choices.Voice));
        FTable->setCellWidget(r, cVoice, voice);
        auto* noPicture = new QTableWidgetItem;
        noPicture->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        noPicture->setCheckState(row.Choices.NoPicture ? Qt::Checked : Qt::Unchecked);
        FTable->setItem(r, cNoPicture, noPicture);
        text(cSize, row.Size.Known ? ByteCount(row.Size.Size) : QString::fromUtf16(SizeUnknownText), false);
        text(cSummary, MovieSummary(row.Movie), false);
        text(cResult, QString(), false);
    }
}

void TBatchForm::ReadRows()
{
    for (int r = 0; r < FRows.size(); ++r) {
        TBatchRow& row = FRows[r];
        row.CopyName = FTable->item(r, cCopyName)->text();
        row.Title = FTable->item(r, cTitle)->text();
        row.Standby = FTable->item(r, cStandby)->text();
        row.Choices.Voice = VoiceAt(static_cast<QComboBox*>(FTable->cellWidget(r, cVoice))->currentIndex());
        row.Choices.NoPicture = FTable->item(r, cNoPicture)->checkState() == Qt::Checked;
    }
}

void TBatchForm::MoveRow(int From, int To)
{
    if (From < 0 || To < 0 || From >= FRows.size() || To >= FRows.size())
        return;
    ReadRows();
    FRows.move(From, To);
    ShowRows();
    FTable->selectRow(To);
}

void TBatchForm::MoveUp()
{
    MoveRow(FTable->currentRow(), FTable->currentRow() - 1);
}

void TBatchForm::MoveDown()
{
    MoveRow(FTable->currentRow(), FTable->currentRow() + 1);
}

void TBatchForm::Remove()
{
    const int row = FTable->currentRow();
    if (row < 0)
        return;
    ReadRows();
    FRows.removeAt(row);
    ShowRows();
    if (!FRows.isEmpty())
        FTable->selectRow(qMin(row, int(FRows.size()) - 1));
}

void TBatchForm::SetResult(int Row, const QString& Text)
{
    FTable->item(Row, cResult)->setText(Text);
}

void TBatchForm::MakeAll()
{
    ReadRows();
    for (int r = 0; r < FRows.size(); ++r)
        SetResult(r, QString());
    FTags = QList<std::optional<std::string>>(FRows.size());
    FReplaceAll.reset();

    QList<std::optional<TMakePlan>> plans(FRows.size());
    QList<int> asking;
    QStringList reasons;
    for (int r = 0; r < FRows.size(); ++r) {
        const auto answer = CheckInputs(RowInputs(FRows[r], FWindow), NativeSeparator());
        if (const auto* failure = std::get_if<TRuleFailure>(&answer)) {
            SetResult(r, failure->Message);
            continue;
        }
        plans[r] = std::get<TMakePlan>(answer);
        if (const QString question = MakeQuestion(FRows[r].Movie, FRows[r].Choices); !question.isEmpty()) {
            asking << r;
            reasons << NamePart(FRows[r].File) + QStringLiteral(": ") + question.section(QLatin1Char('\n'), 0, -2);
        }
    }
    // One question for every movie that would be asked about alone.
    if (!asking.isEmpty()
        && !AskYesNo(this, QString::fromUtf16(QuestionCaption),
                     reasons.join(QLatin1Char('\n')) + QStringLiteral("\nこれらもタグを作成しますか？"))) {
        for (int r : asking) {
            plans[r].reset();
            SetResult(r, QStringLiteral("作成しませんでした"));
        }
    }

    QList<TBatchCopier::TJob> jobs;
    for (int r = 0; r < FRows.size(); ++r) {
        if (!plans[r])
            continue;
        if (plans[r]->Copy) {
            jobs.append({r, plans[r]->Source, plans[r]->Destination, plans[r]->Size});
        } else {
            FTags[r] = ComposeTagText(plans[r]->Request);
            SetResult(r, Made);
        }
    }
    FPlans = plans;
    if (jobs.isEmpty()) {
        Finish();
        return;
    }
    FProgress->setRange(0, int(jobs.size()));
    FProgress->setValue(0);
    for (QPushButton* b : {FUp, FDown, FRemove, FMake, FClose})
        b->setEnabled(false);
    FCancel->setEnabled(true);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int total = int(jobs.size());
    FCopier = std::make_unique<TBatchCopier>(std::move(jobs), [this](const QString& target) {
        bool answer = false;
        QMetaObject::invokeMethod(
            this, [&] { answer = AskReplace(target); }, Qt::BlockingQueuedConnection);
        return answer;
    });
    connect(FCopier.get(), &TBatchCopier::Started, this, [this, total](int row) {
        FCurrent->setText(QStringLiteral("%1/%2: %3").arg(FProgress->value() + 1).arg(total).arg(FRows[row].File));
    });
    connect(FCopier.get(), &TBatchCopier::Copied, this, &TBatchForm::Copied);
    connect(FCopier.get(), &TBatchCopier::Cancelled, this, [this](const QList<int>& rows) {
        for (int row : rows)
            SetResult(row, QStringLiteral("中止しました"));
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
    // As in the window: a source that is no longer the measured file stops its tag; after another
    // failure, or a kept file, the tag is made all the same.
    switch (Result.Outcome) {
    case TCopyResult::SourceChanged:
        SetResult(Row, OneLine(CopyFailureText(Result)));
        return;
    case TCopyResult::Failed:
        SetResult(Row, Made + QStringLiteral(" (") + OneLine(CopyFailureText(Result)) + QLatin1Char(')'));
        break;
    case TCopyResult::Declined:
        SetResult(Row, Made + QStringLiteral(" (コピーは元のファイルのまま)"));
        break;
    case TCopyResult::Done:
        SetResult(Row, Made);
        break;
    }
    FTags[Row] = ComposeTagText(FPlans[Row]->Request);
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
    for (QPushButton* b : {FUp, FDown, FRemove, FMake, FClose})
        b->setEnabled(true);
    FCancel->setEnabled(false);
    FTable->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);

    QList<std::string> tags;
    QList<TBatchRow> made;
    QStringList failed;
    for (int r = 0; r < FRows.size(); ++r) {
        if (FTags.value(r)) {
            tags << *FTags[r];
            made << FRows[r];
        } else {
            failed << NamePart(FRows[r].File) + QStringLiteral(": ") + FTable->item(r, cResult)->text();
        }
    }
    if (!tags.isEmpty() && OnMade) {
        const TMadeEvent handler = OnMade;
        handler(tags, made);
    }
    QString summary = QStringLiteral("%1 件のタグを作成しました。").arg(tags.size());
    if (!failed.isEmpty())
        summary += QStringLiteral("\n作成しなかった行:\n") + failed.join(QLatin1Char('\n'));
    ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption), summary);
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
