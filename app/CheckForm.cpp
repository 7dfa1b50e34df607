/*
 * Shows a dialog that checks the pages of a site under a root folder, then its movies, and lists
 * what was found. StartCheck runs the pages on a TCheckRunner thread, whose finished signal leads
 * to PagesDone; AskMovies hands the movies to the probe, MovieRead takes the answers, and
 * CheckDone fills the table once none is left. Repair starts another runner on the same
 * TSiteCheck, so it works on the findings of the last check. SetRunning sets the buttons for work
 * or rest, and StopRunning ends the work before the dialog closes.
 */
#include "app/CheckForm.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "app/FindingDelegate.h"
#include "app/check/CheckRunner.h"
#include "app/check/SiteCheck.h"
#include "platform/movie/ProbeThread.h"
#include "app/rules/InputRules.h"
#include "platform/widgets/Dialogs.h"

namespace verandel {

TCheckForm::TCheckForm(const QString& Root, const QString& Address, const QString& Folder, TProbeThread& Probes,
                       QWidget* Owner)
    : QDialog(Owner), FRoot(Root), FAddress(Address), FFolder(Folder), FProbes(Probes), FModel(new TCheckModel(this))
{
    // The signal may also bring answers this dialog did not ask for; MovieRead sorts them out by
    // ticket.
    connect(&FProbes, &TProbeThread::Inspected, this, &TCheckForm::MovieRead);
    setObjectName(QStringLiteral("CheckForm"));
    setWindowTitle(QStringLiteral("サイトの確認"));
    const auto button = [this](const char* Name, const QString& Caption) {
        auto* b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        // A button in a dialog would otherwise take Enter as its default, while Enter in the table
        // is meant to open the page.
        b->setAutoDefault(false);
        return b;
    };
    FRootLabel = new QLabel(this);
    FRootLabel->setObjectName(QStringLiteral("lbl_root"));
    // A folder's name may hold characters that would be read as markup.
    FRootLabel->setTextFormat(Qt::PlainText);
    FChoose = button("bbtn_chooseroot", QStringLiteral("フォルダ(&F)..."));
    FAgain = button("bbtn_checkagain", QStringLiteral("確認(&C)"));
    FTable = new QTableView(this);
    FTable->setObjectName(QStringLiteral("tbl_findings"));
    FTable->setModel(FModel);
    FTable->setItemDelegate(new TFindingDelegate(FTable));
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setWordWrap(false);
    FTable->setAccessibleName(QStringLiteral("指摘の一覧"));
    FTable->verticalHeader()->hide();
    QHeaderView* header = FTable->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    FTable->setContextMenuPolicy(Qt::CustomContextMenu);
    FSummary = new QLabel(this);
    FSummary->setObjectName(QStringLiteral("lbl_summary"));
    FSummary->setWordWrap(true);
    FProgress = new QProgressBar(this);
    FProgress->setObjectName(QStringLiteral("pb_check"));
    FProgress->setAccessibleName(QStringLiteral("確認の進み具合"));
    QSizePolicy kept = FProgress->sizePolicy();
    // The hidden bar keeps its room, so that the line does not shift when a run starts or ends.
    kept.setRetainSizeWhenHidden(true);
    FProgress->setSizePolicy(kept);
    FProgress->hide();
    FCurrent = new QLabel(this);
    FCurrent->setObjectName(QStringLiteral("lbl_checking"));
    FCurrent->setTextFormat(Qt::PlainText);
    FCancel = button("bbtn_cancelcheck", QStringLiteral("中止"));
    FCancel->setEnabled(false);
    FOpen = button("bbtn_openpage", QStringLiteral("ページを開く(&O)"));
    FFix = button("bbtn_fix", QStringLiteral("修正(&R)"));
    FClose = button("bbtn_closecheck", QStringLiteral("閉じる"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("サイトのルート:"), this));
    top->addWidget(FRootLabel, 1);
    top->addWidget(FChoose);
    top->addWidget(FAgain);
    auto* progress = new QHBoxLayout;
    progress->addWidget(FProgress, 1);
    progress->addWidget(FCurrent, 2);
    progress->addWidget(FCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FOpen);
    buttons->addStretch();
    buttons->addWidget(FFix);
    buttons->addWidget(FClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FTable, 1);
    layout->addWidget(FSummary);
    layout->addLayout(progress);
    layout->addLayout(buttons);
    setSizeGripEnabled(true);
    resize(900, 440);

    connect(FChoose, &QPushButton::clicked, this, &TCheckForm::ChooseRoot);
    connect(FAgain, &QPushButton::clicked, this, &TCheckForm::StartCheck);
    connect(FCancel, &QPushButton::clicked, this, [this] {
        // A cancel has to reach whichever stage is under way: the runner for pages and repairs,
        // the flag for movies. The button goes off at once, but the run ends later, by PagesDone,
        // MovieRead or RepairsDone.
        if (FRunner)
            FRunner->Cancel();
        FMoviesCancelled = true;
        FCancel->setEnabled(false);
    });
    connect(FFix, &QPushButton::clicked, this, &TCheckForm::Repair);
    connect(FClose, &QPushButton::clicked, this, &QDialog::close);
    connect(FOpen, &QPushButton::clicked, this, [this] { OpenPage(FTable->currentIndex().row()); });
    // Enter or a double click.
    connect(FTable, &QAbstractItemView::activated, this, [this](const QModelIndex& Index) { OpenPage(Index.row()); });
    connect(FTable, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        const QModelIndex index = FTable->indexAt(At);
        if (!index.isValid())
            return;
        // Makes the clicked row the current one, so that the list marks the row the menu is for.
        FTable->setCurrentIndex(index);
        ShowRowMenu(index.row(), FTable->viewport()->mapToGlobal(At));
    });
    // The row's menu from the keyboard too.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto* shortcut = new QShortcut(keys, FTable, nullptr, nullptr, Qt::WidgetShortcut);
        // Without a current row the number is -1, which ShowRowMenu turns away.
        connect(shortcut, &QShortcut::activated, this, [this] {
            const int row = FTable->currentIndex().row();
            ShowRowMenu(row, FTable->viewport()->mapToGlobal(FTable->visualRect(FTable->currentIndex()).center()));
        });
    }
    ShowRoot();
    // Sets the buttons' first state: the model is still empty, so there is nothing to repair or
    // open.
    SetRunning(false);
    // Queued, so that the check starts from the event loop after the constructor has returned;
    // StartCheck may show a message, which needs a finished dialog.
    if (!FRoot.isEmpty())
        QMetaObject::invokeMethod(this, &TCheckForm::StartCheck, Qt::QueuedConnection);
    else
        FChoose->setFocus();
}

// Defined here, where TSiteCheck and TCheckRunner are complete types, as a unique_ptr needs to
// delete what it holds.
TCheckForm::~TCheckForm() = default;

// Three things count as work: the runner's thread, answers still awaited, and movies not yet asked
// for. With five movies and two asked, FNextMovie is 2 and the last test holds even between
// answers.
bool TCheckForm::Running() const
{
    return (FRunner && FRunner->isRunning()) || !FAsked.isEmpty() || FNextMovie < FMovies.size();
}

void TCheckForm::ShowRoot()
{
    FRootLabel->setText(FRoot.isEmpty() ? QStringLiteral("(フォルダを選んでください)")
                                        : QDir::toNativeSeparators(FRoot));
    FAgain->setEnabled(!FRoot.isEmpty() && !Running());
}

void TCheckForm::ChooseRoot()
{
    // Goes in as the folder to start from and comes back as the one chosen, in native separators
    // both ways; FRoot keeps the form with slashes.
    QString folder = QDir::toNativeSeparators(FRoot.isEmpty() ? FFolder : FRoot);
    if (!ChooseFolder(this, QStringLiteral("サイトのルートのフォルダを選択してください。"), folder))
        return;
    FRoot = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // A folder chosen here is a site of no known address.
    FAddress.clear();
    ShowRoot();
    StartCheck();
}

// Reads the model for 修正 and ページを開く, so the findings must be in place before it is called with
// false. Running in here is the parameter, which hides the method of that name.
void TCheckForm::SetRunning(bool Running)
{
    FProgress->setVisible(Running);
    FCancel->setEnabled(Running);
    FChoose->setEnabled(!Running);
    FAgain->setEnabled(!Running && !FRoot.isEmpty());
    FFix->setEnabled(!Running && !FModel->PagesToRepair().isEmpty());
    FOpen->setEnabled(!Running && FModel->rowCount() > 0);
    if (!Running)
        FCurrent->clear();
}

void TCheckForm::StartCheck()
{
    // With Running() false, an earlier runner's thread has ended, so its check and the runner
    // itself can be replaced below.
    if (FRoot.isEmpty() || Running())
        return;
    // The folder may have gone since it was chosen; the findings of the last check then stay in
    // the list.
    if (!QFileInfo(FRoot).isDir()) {
        ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption),
                    QStringLiteral("フォルダがありません: ") + QDir::toNativeSeparators(FRoot));
        return;
    }
    FModel->SetFindings({});
    FSummary->clear();
    TCheckOptions options;
    // Made absolute, as OpenPage puts the pages' paths behind this root.
    options.Root = QDir::cleanPath(QFileInfo(FRoot).absoluteFilePath());
    options.Address = SiteUrlOf(FAddress);
    FCheck = std::make_unique<TSiteCheck>(options);
    FRunner = std::make_unique<TCheckRunner>(*FCheck);
    connect(FRunner.get(), &TCheckRunner::Progress, this,
            [this](int, qsizetype Done, qsizetype Total, const QString& Current) {
                // Done counts the finished pages, so the one under way is the next: 0 of 12 shows
                // as 1/12 with the bar at 0. The path is filled in last, so that a "%1" within it
                // is not taken for a place to fill.
                FProgress->setRange(0, int(Total));
                FProgress->setValue(int(Done));
                FCurrent->setText(
                    QStringLiteral("ページ %1/%2: %3").arg(Done + 1).arg(Total).arg(QDir::toNativeSeparators(Current)));
            });
    connect(FRunner.get(), &QThread::finished, this, &TCheckForm::PagesDone);
    // Nothing may be left over from an earlier run: Running() and AskMovies both go by these, and
    // a cancel flag still set would skip the movies.
    FMovies.clear();
    FNextMovie = 0;
    FAsked.clear();
    FMoviesCancelled = false;
    // An empty range shows a busy bar until the first progress report brings the number of pages.
    FProgress->setRange(0, 0);
    SetRunning(true);
    FCurrent->setText(QStringLiteral("ページを探しています…"));
    // Comes last, once the signals are connected and the movie state is reset.
    FRunner->StartPages();
}

void TCheckForm::PagesDone()
{
    // A close stopped the run: nothing is left to show.
    if (!FRunner)
        return;
    FCheck->FollowLinks();
    // After a cancel the list stays empty, so AskMovies goes straight on to CheckDone, which shows
    // what the check has by then.
    FMovies = FRunner->Cancelled() ? QStringList() : FCheck->Movies();
    FNextMovie = 0;
    FProgress->setRange(0, int(FMovies.size()));
    FProgress->setValue(0);
    AskMovies();
}

// Keeps at most two movies asked for at a time, so that a cancel has no more than two answers to
// wait for. Called first by PagesDone and then after each answer: with five movies, 0 and 1 are
// asked at once, and the first answer brings on movie 2.
void TCheckForm::AskMovies()
{
    while (!FMoviesCancelled && FAsked.size() < 2 && FNextMovie < FMovies.size())
        FAsked.insert(FProbes.Inspect(FMovies[FNextMovie++]));
    // Passes over the movies not yet asked for, so that the test below holds as soon as the last
    // awaited answer is in.
    if (FMoviesCancelled)
        FNextMovie = FMovies.size();
    // Reached at once when there are no movies, otherwise after the last answer.
    if (FAsked.isEmpty() && FNextMovie == FMovies.size())
        CheckDone();
}

void TCheckForm::MovieRead(quint64 Ticket, const QString& Path, const TMovieInfo& Info)
{
    // remove() is false for a ticket that is not in the set: one asked for elsewhere, or one given
    // up by StopRunning.
    if (!FAsked.remove(Ticket))
        return;
    FCheck->SetMovie(Path, Info);
    // The bar's value is also the count of answers that the text below shows: the third of five
    // gives 3/5.
    FProgress->setValue(FProgress->value() + 1);
    FCurrent->setText(QStringLiteral("動画 %1/%2: %3")
                          .arg(FProgress->value())
                          .arg(FMovies.size())
                          .arg(QDir::toNativeSeparators(Path)));
    // Comes after the text is set, since it may end in CheckDone, which empties FMovies and clears
    // that text.
    AskMovies();
}

void TCheckForm::CheckDone()
{
    FMovies.clear();
    FNextMovie = 0;
    // Comes after the last SetMovie and before the findings are read.
    FCheck->Conclude();
    FModel->SetFindings(FCheck->Findings());
    const TCheckSummary s = FCheck->Summary();
    // Adds each kind's count to one of two sums: kinds with 3 and 4 findings and an information
    // kind with 2 give 指摘 7 and 情報 2.
    qint64 findings = 0, information = 0;
    for (int k = 0; k < fkCount; ++k)
        (IsInformation(TFindingKind(k)) ? information : findings) += s.Kinds[k];
    FSummary->setText(
        QStringLiteral("ページ %1、タグ %2、指摘 %3、情報 %4").arg(s.Pages).arg(s.Tags).arg(findings).arg(information));
    FTable->resizeColumnsToContents();
    // After SetFindings, as the buttons depend on the rows.
    SetRunning(false);
    if (FModel->rowCount() > 0) {
        FTable->setCurrentIndex(FModel->index(0, TCheckModel::cPage));
        // With the focus in the table, Enter opens the first finding's page straight away.
        FTable->setFocus();
    }
}

// Works on FCheck as the last check left it, without reading the site anew. The pages come from
// the model, and with none to repair, or while work is under way, nothing is asked or started.
void TCheckForm::Repair()
{
    const QStringList pages = FModel->PagesToRepair();
    if (pages.isEmpty() || Running())
        return;
    if (!AskYesNo(this, QString::fromUtf16(QuestionCaption),
                  QStringLiteral("%1 ページを修正します。よろしいですか？").arg(pages.size())))
        return;
    FRunner = std::make_unique<TCheckRunner>(*FCheck);
    // Brings the rows up to date while the repairs go on; RepairsDone goes over all of them again
    // at the end.
    connect(FRunner.get(), &TCheckRunner::Repaired, this,
            [this](const QList<qsizetype>& Rows) { FModel->Update(Rows, FCheck->Findings()); });
    connect(FRunner.get(), &QThread::finished, this, &TCheckForm::RepairsDone);
    FProgress->setRange(0, 0);
    SetRunning(true);
    FCurrent->setText(QStringLiteral("修正しています…"));
    FRunner->StartRepairs(pages);
}

void TCheckForm::RepairsDone()
{
    // What the runner reported as it went, and what it left when it was stopped.
    const QList<TFinding>& findings = FCheck->Findings();
    // The numbers of all findings, 0 to size - 1, in the form Update takes.
    QList<qsizetype> all;
    for (qsizetype i = 0; i < findings.size(); ++i)
        all << i;
    FModel->Update(all, findings);
    const TCheckSummary s = FCheck->Summary();
    FSummary->setText(FSummary->text()
                      + QStringLiteral("、修正 %1、修正しなかったもの %2").arg(s.Repaired).arg(s.Left));
    // After Update, so that 修正 is enabled again just when the model still gives pages to repair.
    SetRunning(false);
}

void TCheckForm::OpenPage(int Row)
{
    // The row is -1 when the table has no current cell.
    if (Row < 0 || Row >= FModel->rowCount())
        return;
    const TFinding& f = FModel->Findings()[Row];
    // The page's path is relative to the root. fromLocalFile takes it as a file name, so a "#" in
    // it does not start a fragment.
    QDesktopServices::openUrl(QUrl::fromLocalFile(FCheck->Options().Root + QLatin1Char('/') + f.Page));
}

void TCheckForm::ShowRowMenu(int Row, const QPoint& Global)
{
    if (Row < 0 || Row >= FModel->rowCount())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("pm_finding"));
    QAction* copy = menu.addAction(QStringLiteral("「ページ:行」をコピー(&C)"));
    QAction* open = menu.addAction(QStringLiteral("ページを開く(&O)"));
    // Waits until the menu is closed and gives null when nothing was chosen, which matches neither
    // action.
    QAction* chosen = menu.exec(Global);
    if (chosen == copy)
        QGuiApplication::clipboard()->setText(QDir::toNativeSeparators(FModel->PlaceText(Row)));
    else if (chosen == open)
        OpenPage(Row);
}

void TCheckForm::StopRunning()
{
    // What the probe still answers goes unheard; its thread is the window's.
    FMoviesCancelled = true;
    // With no tickets left, MovieRead drops the answers that still come, and Running() no longer
    // counts the movies.
    FAsked.clear();
    FMovies.clear();
    FNextMovie = 0;
    if (!FRunner || !FRunner->isRunning())
        return;
    // The thread has to end before the runner is deleted, as a QThread may not be destroyed while
    // it runs. The wait holds up the GUI until the runner has heeded the cancel.
    FRunner->Cancel();
    FRunner->wait();
    // The finished signal is still queued: what it would show goes with the dialog.
    FRunner.reset();
}

void TCheckForm::closeEvent(QCloseEvent* Event)
{
    StopRunning();
    QDialog::closeEvent(Event);
}

// Esc comes here without a close event, so the work is stopped in both places. Where a close event
// leads here as well, the second StopRunning finds nothing running.
void TCheckForm::reject()
{
    StopRunning();
    QDialog::reject();
}

} // namespace verandel
