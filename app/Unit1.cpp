#include "app/Unit1.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include "app/rules/BatchCopier.h"
#include "app/BatchForm.h"
#include "app/CheckForm.h"
#include "app/rules/CopyMessages.h"
#include "app/rules/HistoryMerge.h"
#include "app/SettingsKeys.h"
#include "app/rules/SiteRule.h"
#include "app/SitesForm.h"
#include "app/Unit2.h"
#include "app/icons/ProgramIcon.h"
#include "components/DROPDST.h"
#include "components/SaveProp.h"
#include "platform/store/MemIniFile.h"
#include "platform/widgets/DesignFont.h"
#include "platform/widgets/FontFit.h"
#include "platform/widgets/FramePlace.h"
#include "platform/widgets/LineEditLimit.h"
#include "platform/widgets/MenuBarKey.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/Notice.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/copy/ShellCopyFile.h"
#include "platform/system/Sjis.h"
#include "platform/system/ShownName.h"
#include "tag/TagText.h"

namespace verandel {

void AddHistory(QComboBox* Box, const QString& Value)
{
    // The limit belongs to the main form, so a box in another window counts as limit 0. Then
    // nothing happens, and list and edit text stay as they are.
    auto* form = qobject_cast<TMainForm*>(Box->window());
    const int limit = form ? form->HistoryLimit() : 0;
    if (limit <= 0)
        return;
    // The match covers the whole text but ignores case. An entry found this way keeps its place in
    // the list and its spelling: typing "CLIP" with "clip" stored shows "clip".
    int index = Box->findText(Value, Qt::MatchFixedString);
    if (index < 0) {
        // In a full list the last entry, the one inserted longest ago, makes room before the new
        // one goes to the top.
        if (Box->count() == limit)
            Box->removeItem(Box->count() - 1);
        Box->insertItem(0, Value);
        index = 0;
    }
    Box->setCurrentIndex(index);
    Box->setEditText(Box->itemText(index));
}

bool BrowseFolder(QString& Path)
{
    // The path is both input and result: it holds the starting folder and changes only when the
    // user confirms.
    QString folder = StripTrailingDelimiter(Path);
    if (folder.isEmpty() && !Path.isEmpty())
        folder = Path; // a root folder
    if (!ChooseFolder(QApplication::activeWindow(), QStringLiteral("フォルダを選択してください。"), folder))
        return false;
    Path = folder;
    return true;
}

TMainForm::TMainForm(QWidget* Parent, const QString& SettingsFile, const std::optional<QStringList>& ReaderFolders)
    : QMainWindow(Parent), ui(std::make_unique<Ui::MainForm>()), FProbes(std::make_unique<TProbeThread>(ReaderFolders))
{
    ui->setupUi(this);
    connect(FProbes.get(), &TProbeThread::Inspected, this, &TMainForm::MovieInspected);
    MakeCopyBar();
    FHeldTimer = new QTimer(this);
    FHeldTimer->setSingleShot(true);
    FHeldTimer->setInterval(100);
    connect(FHeldTimer, &QTimer::timeout, this, &TMainForm::TakeInHeldFiles);
    // The placement keys of the settings file begin with this name.
    setObjectName(SettingsKeys::FormName);

    PaintAsDesigned();
    SetUpChoices();
    SetUpHistoryBoxes();

    BuildMenu();
    OpenMenuBarOnF10(menuBar());
    WatchChanges();

    OpenDialog1.DefaultExt = QStringLiteral("amc");
    OpenDialog1.Filter = QStringLiteral("ezmovieファイル(*.amc)");
    ConnectButtons();
    MakeDropTarget();

    // The window sees every key before the focused control.
    qApp->installEventFilter(this);
    PlaceWindow();

    BindSettings(SettingsFile);

    DropDst1->Loaded();
    FormCreate();
}

void TMainForm::MakeCopyBar()
{
    FCopyProgress = new QProgressBar(ui->lbl_orgfile_info->parentWidget());
    FCopyProgress->setObjectName(QStringLiteral("pb_copy"));
    FCopyProgress->setRange(0, 1000);
    FCopyProgress->setTextVisible(false);
    FCopyProgress->setAccessibleName(QStringLiteral("コピーしています"));
    FCopyProgress->hide();
}

void TMainForm::PaintAsDesigned()
{
    setFont(DesignFont(12));
    ui->bbtn_make->setFont(DesignFont(15));

    const QColor face = palette().color(QPalette::Button);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, face);
    setPalette(pal);
    setAutoFillBackground(true);
    for (QLineEdit* e : FileFields()) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, face);
        e->setPalette(p);
    }
}

void TMainForm::SetUpChoices()
{
    ui->rg_type->SetItems({QStringLiteral("ダウンロード"), QStringLiteral("ショートストリーミング")});
    ui->rg_type->SetItemIndex(0);
    ui->rg_voice->SetItems(VoiceLabels());
    ui->rg_voice->SetItemIndex(0);
    ui->rg_type->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 2; ++i)
        ui->rg_type->Button(i)->setFocusPolicy(Qt::NoFocus);
    ui->gb_type->setFocusPolicy(Qt::NoFocus);
    FitToFont(this);
    // The sound buttons are made after the form's tab order was set.
    QWidget::setTabOrder(ui->sb_ssm, ui->rg_voice->Button(0));
    QWidget::setTabOrder(ui->rg_voice->Button(0), ui->rg_voice->Button(1));
    QWidget::setTabOrder(ui->rg_voice->Button(1), ui->rg_voice->Button(2));
    QWidget::setTabOrder(ui->rg_voice->Button(2), ui->cbx_nopic);
    // 形式 and 音声 are a tab stop each, at the chosen button, which the arrow keys move; a click
    // on 形式 leaves the focus where it was, as it always did. Only once the order is set: Qt
    // leaves a button that takes no focus out of it.
    KeepOneTabStop(*ui->grp_type, false);
}

void TMainForm::SetUpHistoryBoxes()
{
    ui->filename_history->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->mem_tag->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->dltitle_history->setAttribute(Qt::WA_InputMethodEnabled, true);
    ui->standby_history->setAttribute(Qt::WA_InputMethodEnabled, true);
    for (QComboBox* box : HistoryBoxes()) {
        box->setCompleter(nullptr);
        box->setDuplicatesEnabled(true);
        auto changed = [this, box] {
            if (box == ui->dltitle_history)
                dltitle_historyChange(box);
            else
                filename_historyChange(box);
        };
        connect(box->lineEdit(), &QLineEdit::textEdited, this, changed);
        connect(box, &QComboBox::activated, this, changed);
        RefuseOverlongInput(box->lineEdit(), [this, box] {
            Report({TMessageKind::Information, QStringLiteral("32767文字を超える文字列は入力できません"),
                    box == ui->filename_history      ? TInputControl::CopyName
                        : box == ui->dltitle_history ? TInputControl::Title
                                                     : TInputControl::Standby});
        });
    }
}

void TMainForm::ConnectButtons()
{
    connect(ui->bbtn_make, &QPushButton::clicked, this, &TMainForm::bbtn_makeClick);
    connect(ui->bbtn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->sb_dl, &QToolButton::clicked, this, [this] { sb_dlClick(ui->sb_dl); });
    connect(ui->sb_ssm, &QToolButton::clicked, this, [this] { sb_dlClick(ui->sb_ssm); });
    connect(ui->bbtn_fileopen, &QPushButton::clicked, this, &TMainForm::bbtn_fileopenClick);
    connect(ui->bbtn_OpenMVFile, &QPushButton::clicked, this, &TMainForm::bbtn_OpenMVFileClick);
    connect(ui->bbtn_diropenhtml, &QPushButton::clicked, this, &TMainForm::bbtn_diropenhtmlClick);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TMainForm::bbtn_diropenhtmlClick);
    connect(ui->bbtn_diropenmovie, &QPushButton::clicked, this, &TMainForm::bbtn_diropenmovieClick);
}

void TMainForm::MakeDropTarget()
{
    DropDst1 = new TDropDst(this);
    DropDst1->setObjectName(QStringLiteral("DropDst1"));
    DropDst1->SetTarget(htForm);
    DropDst1->OnFileDrop = [this](QObject* Sender, const QStringList& Files, int X, int Y) {
        DropDst1FileDrop(Sender, Files, X, Y);
    };
}

void TMainForm::PlaceWindow()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ProgramIcon());
    // The menu bar's height as the window's layout gives it, which in Windows' style is not
    // always that of its size hint.
    const int menuHeight = menuBar()->heightForWidth(ClientWidth);
    const QSize size(ClientWidth, ClientHeight + (menuHeight > 0 ? menuHeight : menuBar()->sizeHint().height()));
    setFixedSize(size);
    // Centred with its frame, where the native window knows it.
    winId();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        MoveFrame(this,
                  QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size.grownBy(FrameMargins(this)),
                                      screen->availableGeometry())
                      .topLeft());
}

TMainForm::~TMainForm()
{
    // The filter goes first, because saving can show an error box whose events should no longer
    // pass through a form being destroyed. Saving still finds its widgets, as ui is released after
    // this body.
    qApp->removeEventFilter(this);
    FormDestroy();
}

void TMainForm::BindSettings(const QString& SettingsFile)
{
    namespace K = SettingsKeys;
    IniSaveProps1 = new TIniSaveProps(this);
    IniSaveProps1->setObjectName(QStringLiteral("IniSaveProps1"));
    IniSaveProps1->FileName = SettingsFile;
    IniSaveProps1->AutoLoad = false;
    IniSaveProps1->SetAutoSave(false);
    IniSaveProps1->SetRestorePlacement(
        {TRestoreKind::Enabled, TRestoreKind::AllowMinimize, TRestoreKind::AllowMaximize});
    IniSaveProps1->SetFindKeys({K::FileNameHistory, K::TitleHistory, K::StandbyHistory, K::Sites});
    TProps& props = IniSaveProps1->Props();
    props.Add(ui->edt_html, QStringLiteral("Text"), K::Dirs, K::HtmlDir);
    props.Add(ui->edt_ezmovie, QStringLiteral("Text"), K::Dirs, K::MovieDir);
    props.Add(MI_HisCount, QStringLiteral("Tag"), K::History, K::Count);
    // No key name: the key is the property's name.
    props.Add(MI_AlwaysTop, K::Checked, K::AlwaysTop);
    props.Add(MI_LowerCase, K::Checked, K::LowerCase);
    props.Add(MI_Link, QStringLiteral("Tag"), K::Link, K::Kind);
    IniSaveProps1->OnAfterLoad = [this](QObject* Sender) { IniSaveProps1AfterLoad(Sender); };
    IniSaveProps1->OnAfterSave = [this](QObject* Sender) { IniSaveProps1AfterSave(Sender); };
    IniSaveProps1->OnFindStrValue = [this](QObject* Sender, const QString& Section, const QString& Key,
                                           const QString& Value, bool& Continue) {
        IniSaveProps1FindStrValue(Sender, Section, Key, Value, Continue);
    };
}

QList<std::pair<QComboBox*, QString>> TMainForm::HistorySections() const
{
    // One table pairs each box with its section, so loading, cutting and saving the histories
    // cannot disagree about them.
    return {{ui->filename_history, SettingsKeys::FileNameHistory},
            {ui->dltitle_history, SettingsKeys::TitleHistory},
            {ui->standby_history, SettingsKeys::StandbyHistory}};
}

QList<QComboBox*> TMainForm::HistoryBoxes() const
{
    QList<QComboBox*> boxes;
    for (const auto& [box, section] : HistorySections())
        boxes << box;
    return boxes;
}

QList<QLineEdit*> TMainForm::FileFields() const
{
    return {ui->edt_orgfile, ui->edt_html, ui->edt_ezmovie, ui->edt_html_direct, ui->edt_ezmovie_direct};
}

void TMainForm::BuildMenu()
{
    // The captions carry the mnemonics a Japanese Windows program shows: Alt+F opens ファイル(F).
    auto item = [this](const char* Name, const QString& Caption) {
        auto* a = new TMenuItem(Caption, this);
        a->setObjectName(QString::fromLatin1(Name));
        return a;
    };
    File1 = item("File1", QStringLiteral("ファイル(&F)"));
    MI_SiteCheck = item("MI_SiteCheck", QStringLiteral("サイトの確認(&K)…"));
    Close1 = item("Close1", QStringLiteral("閉じる(&C)"));
    N1 = item("N1", QStringLiteral("設定(&S)"));
    MI_AlwaysTop = item("MI_AlwaysTop", QStringLiteral("常に前面に表示(&T)"));
    MI_LowerCase = item("MI_LowerCase", QStringLiteral("半角英数文字を小文字に変換(&L)"));
    MI_HisCount = item("MI_HisCount", QStringLiteral("入力項目の履歴数(&H)"));
    HisCount0 = item("HisCount0", QStringLiteral("なし(&N)"));
    HisCount5 = item("HisCount5", QStringLiteral("&5"));
    HisCount10 = item("HisCount10", QStringLiteral("&10"));
    HisCount20 = item("HisCount20", QStringLiteral("&20"));
    MI_Link = item("MI_Link", QStringLiteral("リンク(&K)"));
    LinkKind0 = item("LinkKind0", QStringLiteral("ページからの相対パス(&P)"));
    LinkKind1 = item("LinkKind1", QStringLiteral("サイトのルートからのパス(&R)"));
    LinkKind2 = item("LinkKind2", QStringLiteral("絶対アドレス(&A)"));
    MI_Sites = item("MI_Sites", QStringLiteral("サイト(&W)..."));
    N2 = item("N2", QString());
    N2->setSeparator(true);
    MI_About = item("MI_About", QStringLiteral("このソフトについて(&A)"));

    Close1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    MI_AlwaysTop->setCheckable(true);
    MI_LowerCase->setCheckable(true);
    MI_LowerCase->setChecked(true);
    MI_HisCount->SetTag(10);

    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const std::pair<TMenuItem*, int> counts[] = {{HisCount0, 0}, {HisCount5, 5}, {HisCount10, 10}, {HisCount20, 20}};
    for (auto [a, tag] : counts) {
        a->SetTag(tag);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a = a] { N301Click(a); });
    }
    HisCount10->setChecked(true);
    auto* kinds = new QActionGroup(this);
    kinds->setExclusive(true);
    const std::pair<TMenuItem*, TLinkKind> links[] = {
        {LinkKind0, TLinkKind::lkRelative}, {LinkKind1, TLinkKind::lkRoot}, {LinkKind2, TLinkKind::lkAbsolute}};
    auto* linkMenu = new QMenu(this);
    for (auto [a, kind] : links) {
        a->SetTag(int(kind));
        a->setCheckable(true);
        kinds->addAction(a);
        linkMenu->addAction(a);
        connect(a, &QAction::triggered, this, [this, a = a] { LinkKindClick(a); });
    }
    LinkKind0->setChecked(true);
    MI_Link->SetTag(0);
    MI_Link->setMenu(linkMenu);

    auto* fileMenu = new QMenu(this);
    fileMenu->addAction(MI_SiteCheck);
    fileMenu->addSeparator();
    fileMenu->addAction(Close1);
    File1->setMenu(fileMenu);
    auto* countMenu = new QMenu(this);
    for (auto [a, tag] : counts)
        countMenu->addAction(a);
    MI_HisCount->setMenu(countMenu);
    auto* settingsMenu = new QMenu(this);
    settingsMenu->addAction(MI_AlwaysTop);
    settingsMenu->addAction(MI_LowerCase);
    settingsMenu->addAction(MI_HisCount);
    settingsMenu->addAction(MI_Link);
    settingsMenu->addAction(MI_Sites);
    settingsMenu->addAction(N2);
    settingsMenu->addAction(MI_About);
    N1->setMenu(settingsMenu);
    menuBar()->addAction(File1);
    menuBar()->addAction(N1);

    // The handlers invert the tick themselves, so Qt's own toggle is undone first.
    connect(MI_SiteCheck, &QAction::triggered, this, [this] { MI_SiteCheckClick(); });
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(); });
    connect(MI_AlwaysTop, &QAction::triggered, this, [this](bool Checked) {
        MI_AlwaysTop->setChecked(!Checked);
        MI_AlwaysTopClick();
    });
    connect(MI_LowerCase, &QAction::triggered, this, [this](bool Checked) {
        MI_LowerCase->setChecked(!Checked);
        MI_LowerCaseClick();
    });
    connect(MI_About, &QAction::triggered, this, [this] { MI_AboutClick(); });
    connect(MI_Sites, &QAction::triggered, this, [this] { MI_SitesClick(); });
}

int TMainForm::HistoryLimit() const
{
    // The menu item's tag is the one place the limit is kept; BuildMenu, loading and N301Click
    // write it.
    return MI_HisCount->Tag();
}

TMakeMode TMainForm::ActivePage() const
{
    return ui->pgc_page->currentWidget() == ui->TS_copy ? mmCopy : mmDirect;
}

void TMainForm::FormCreate()
{
    // An exception leaving here would abort the constructor, so a failed load is reported and the
    // window still opens.
    try {
        IniSaveProps1->Load();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TMainForm::FormDestroy()
{
    // This runs in the destructor, where an escaping exception would end the program.
    try {
        IniSaveProps1->Save();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TMainForm::FormShow()
{
    ui->pgc_page->setCurrentWidget(ui->TS_copy);
}

void TMainForm::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    // Re-creating the window for the top-most state shows it again; that is no new start.
    if (!Event->spontaneous() && !FShown) {
        FShown = true;
        FormShow();
    }
}

void TMainForm::Close1Click()
{
    close();
}

void TMainForm::ApplyAlwaysTop()
{
    const bool top = MI_AlwaysTop->isChecked();
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == top)
        return;
    // Told to the native window as it is: made anew, it would be placed again, a frame lower.
    const Qt::WindowFlags flags =
        top ? windowFlags() | Qt::WindowStaysOnTopHint : windowFlags() & ~Qt::WindowStaysOnTopHint;
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle()) {
        window->setFlags(flags);
        // Chosen from the menu: the window keeps the keys when the menu has gone.
        if (isActiveWindow())
            activateWindow();
    }
}

void TMainForm::MI_AlwaysTopClick()
{
    MI_AlwaysTop->setChecked(!MI_AlwaysTop->isChecked());
    ApplyAlwaysTop();
}

void TMainForm::MI_LowerCaseClick()
{
    MI_LowerCase->setChecked(!MI_LowerCase->isChecked());
}

void TMainForm::MI_SitesClick()
{
    TSitesForm dialog(FSites, ActivePage() == mmCopy ? ui->edt_html->text() : ui->edt_html_direct->text(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FSites = dialog.Sites();
    ui->lbl_made->Clear();
    SaveSites();
}

void TMainForm::SaveSites()
{
    try {
        WriteSites(*IniSaveProps1, FSites);
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TMainForm::LinkKindClick(QObject* Sender)
{
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    item->setChecked(true);
    if (MI_Link->Tag() != item->Tag()) {
        MI_Link->SetTag(item->Tag());
        ui->lbl_made->Clear();
    }
}

void TMainForm::MI_AboutClick()
{
    // exec returns once the dialog is closed, so the local pointer keeps it alive for long enough.
    auto dialog = std::make_unique<TForm2>(this);
    dialog->exec();
}

void TMainForm::MI_SiteCheckClick()
{
    const QString field = ActivePage() == mmCopy ? ui->edt_html->text() : ui->edt_html_direct->text();
    // The site that holds the page's folder; where none does, the dialog asks for a folder.
    const qsizetype site = field.isEmpty() ? -1 : SiteHolding(FSites, field);
    const QString root = site < 0 ? QString() : QDir::fromNativeSeparators(StripTrailingDelimiter(FSites[site].Root));
    TCheckForm form(root, site < 0 ? QString() : FSites[site].Address,
                    QDir::fromNativeSeparators(StripTrailingDelimiter(field)), *FProbes, this);
    form.exec();
}

void TMainForm::sb_dlClick(QObject* Sender)
{
    // Both picture buttons share this handler; a sender other than sb_dl selects the second item.
    ui->rg_type->SetItemIndex(Sender == ui->sb_dl ? 0 : 1);
}

bool TMainForm::FormKeyPress(QWidget* Target)
{
    Q_UNUSED(Target);
    focusNextPrevChild(true);
    return true;
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        auto* widget = qobject_cast<QWidget*>(Watched);
        // The box passes its keys straight to its line edit, past this filter: either may be the receiver.
        if (QComboBox* box = HistoryBox(Watched))
            filename_historyKeyDown(box, key->key());
        if (widget && widget->window() == this && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return FormKeyPress(widget);
    } else if (Event->type() == QEvent::FocusOut) {
        // Leaving is a move to another control of the window (the focus has moved when this
        // comes): not its list opening, the menu bar taking the keys, or another window.
        QComboBox* box = HistoryBox(Watched);
        const QWidget* next = QApplication::focusWidget();
        if (box && Watched == box && next && next->window() == this && next != box && !box->isAncestorOf(next)
            && next != menuBar() && !menuBar()->isAncestorOf(next))
            filename_historyExit(box);
    }
    return QMainWindow::eventFilter(Watched, Event);
}

QComboBox* TMainForm::HistoryBox(QObject* Sender) const
{
    for (QComboBox* box : HistoryBoxes())
        if (Sender == box || Sender == box->lineEdit())
            return box;
    return nullptr;
}

TMakeInputs TMainForm::ReadInputs() const
{
    TMakeInputs in;
    in.Page = ActivePage();
    in.SourceShown = ui->edt_orgfile->text();
    in.SourcePath = FSourcePath;
    in.CopyName = ui->filename_history->currentText();
    in.HtmlDir = ui->edt_html->text();
    in.MovieDir = ui->edt_ezmovie->text();
    in.CopySize = FFileSize[mmCopy];
    in.HtmlDirDirect = ui->edt_html_direct->text();
    in.MovieFile = ui->edt_ezmovie_direct->text();
    in.DirectSize = FFileSize[mmDirect];
    in.Title = ui->dltitle_history->currentText();
    in.Standby = ui->standby_history->currentText();
    in.DataKind = ui->rg_type->ItemIndex() == 1 ? TDataKind::dkShortStream : TDataKind::dkDownload;
    const TMovieChoices choices = Choices();
    in.Voice = choices.Voice;
    in.NoPicture = choices.NoPicture;
    in.Sites = FSites;
    in.LinkKind = TLinkKind(qBound(0, MI_Link->Tag(), 2));
    return in;
}

QWidget* TMainForm::ControlOf(TInputControl Control) const
{
    switch (Control) {
    case TInputControl::None:
        return nullptr;
    case TInputControl::SourceButton:
        return ui->bbtn_fileopen;
    case TInputControl::CopyName:
        return ui->filename_history;
    case TInputControl::HtmlButton:
        return ui->bbtn_diropenhtml;
    case TInputControl::MovieFolderButton:
        return ui->bbtn_diropenmovie;
    case TInputControl::HtmlButtonDirect:
        return ui->BitBtn2;
    case TInputControl::MovieFileButton:
        return ui->bbtn_OpenMVFile;
    case TInputControl::Title:
        return ui->dltitle_history;
    case TInputControl::Standby:
        return ui->standby_history;
    case TInputControl::Voice:
        return ui->rg_voice;
    }
    return nullptr;
}

void TMainForm::Report(const TRuleFailure& Failure)
{
    if (Failure.Kind == TMessageKind::Error)
        ShowMessage(this, mtError, QString::fromUtf16(ErrorCaption), Failure.Message);
    else
        ShowMessage(this, mtInformation, QString::fromUtf16(InfoCaption), Failure.Message);
    // The focus moves once the box has closed.
    if (QWidget* focus = ControlOf(Failure.Focus))
        focus->setFocus(Qt::OtherFocusReason);
}

void TMainForm::bbtn_makeClick()
{
    const QScopedValueRollback making(FMaking, true);
    // The checks need what the movie holds: its answer comes within the reader's bound.
    if (const quint64 pending = FInspection[ActivePage()])
        FProbes->Wait(pending);
    const auto answer = CheckInputs(ReadInputs(), NativeSeparator());
    if (const auto* failure = std::get_if<TRuleFailure>(&answer)) {
        Report(*failure);
        return;
    }
    const TMakePlan& plan = std::get<TMakePlan>(answer);
    // A file that is no movie, or choices that contradict it: the user decides, No by default.
    if (const QString question = MakeQuestion(FMovie[plan.Request.Mode], Choices());
        !question.isEmpty() && !AskYesNo(this, QString::fromUtf16(QuestionCaption), question))
        return;
    if (!plan.LeftSite.isEmpty()
        && !AskYesNo(this, QString::fromUtf16(QuestionCaption), LeavingSiteQuestion(plan.LeftSite)))
        return;
    std::optional<TCopyResult::TOutcome> copied;
    if (plan.Copy) {
        const TCopyResult copy = CopyAside(plan);
        if (copy.Outcome == TCopyResult::Failed || copy.Outcome == TCopyResult::SourceChanged)
            ShowMessage(this, mtError, QString::fromUtf16(ErrorCaption), CopyFailureText(copy));
        // The tag states the measured size: a source that is no longer that file stops it. After
        // other failures, or a kept file, the tag is made all the same.
        if (copy.Outcome == TCopyResult::SourceChanged)
            return;
        copied = copy.Outcome;
    }
    const QString tag = FromSjis(ComposeTagText(plan.Request));
    ui->mem_tag->setPlainText(tag);
    QGuiApplication::clipboard()->setText(tag);
    SayMade(copied, ShownName(NamePart(plan.Destination)), plan.MovieAddress);
}

void TMainForm::SayMade(std::optional<TCopyResult::TOutcome> Copied, const QString& CopyName, const QString& Address)
{
    QString onClipboard = QStringLiteral("タグをクリップボードにコピーしました");
    QString before, after;
    if (Copied == TCopyResult::Done)
        after = QStringLiteral(" を作成し、");
    else if (Copied == TCopyResult::Declined)
        after = QStringLiteral(" は元のまま、");
    else if (Copied == TCopyResult::Failed)
        before = QStringLiteral("コピーできませんでした。");
    else if (!Copied && !Address.isEmpty())
        after = QStringLiteral(" の");
    if (after.isEmpty()) {
        ui->lbl_made->Say(before + onClipboard);
        return;
    }
    // The movie's address, where the site has one, else the copy's name; it gives way in its
    // middle when the line is short of room, which the address takes the most of.
    const QString named = Address.isEmpty() ? CopyName : Address;
    if (!Address.isEmpty())
        onClipboard = QStringLiteral("タグをコピーしました");
    const QFontMetrics metrics = ui->lbl_made->fontMetrics();
    const int room = ui->lbl_made->width() - metrics.horizontalAdvance(after + onClipboard) - 2;
    const QString name = metrics.elidedText(named, Qt::ElideMiddle, qMax(room, 0));
    ui->lbl_made->Say(name + after + onClipboard, named + after + onClipboard);
}

void TMainForm::WatchChanges()
{
    // What the last make said holds until any of its inputs changes.
    const auto clear = [this] { ui->lbl_made->Clear(); };
    for (QLineEdit* e : FileFields())
        connect(e, &QLineEdit::textChanged, this, clear);
    for (QComboBox* box : HistoryBoxes())
        connect(box, &QComboBox::editTextChanged, this, clear);
    connect(ui->pgc_page, &QTabWidget::currentChanged, this, clear);
    connect(ui->rg_type, &TRadioGroup::ItemIndexChanged, this, clear);
    connect(ui->rg_voice, &TRadioGroup::ItemIndexChanged, this, clear);
    connect(ui->cbx_nopic, &QCheckBox::toggled, this, clear);
}

void TMainForm::TakeInProposals(const QString& Path, bool ProposeCopyName)
{
    const QString title = ProposedTitle(Path);
    AddHistory(ui->dltitle_history, title);
    AddHistory(ui->standby_history, title);
    if (ProposeCopyName)
        AddHistory(ui->filename_history, ProposedCopyName(title, QDateTime::currentDateTime()));
}

void TMainForm::MeasureSize(TMakeMode Page, const QString& Path)
{
    FFileSize[Page] = MeasurePageSize(Path);
    if (!FFileSize[Page].Known)
        ShowMessage(this, mtError, QString::fromUtf16(ErrorCaption), SizeFailureText(Path, FFileSize[Page]));
}

TMovieChoices TMainForm::Choices() const
{
    return {ui->cbx_nopic->isChecked(), VoiceAt(ui->rg_voice->ItemIndex())};
}

TCopyResult TMainForm::CopyAside(const TMakePlan& Plan)
{
    TCopyResult result;
    TBatchCopier copier({{0, Plan.Source, Plan.Destination, Plan.Size}}, [this](const QString& Target) {
        bool replace = false;
        QMetaObject::invokeMethod(
            this, [&] { replace = AskYesNo(this, QString::fromUtf16(ReplaceCaption), ReplaceQuestion(Target)); },
            Qt::BlockingQueuedConnection);
        return replace;
    });
    QEventLoop loop;
    connect(&copier, &TBatchCopier::Copied, &loop, [&result](int, const TCopyResult& Copied) { result = Copied; });
    connect(&copier, &QThread::finished, &loop, &QEventLoop::quit);
    // A copy that lasts shows a bar of its bytes in place of the line under the source's field;
    // timed from the copy's start, after any question.
    QTimer slow(this);
    slow.setObjectName(QStringLiteral("tm_copy_slow"));
    slow.setSingleShot(true);
    connect(&slow, &QTimer::timeout, this, [this] {
        FCopyProgress->setGeometry(ui->lbl_orgfile_info->geometry());
        FCopyProgress->show();
    });
    FCopyProgress->setValue(0);
    const qint64 size = qMax<qint64>(Plan.Size, 1);
    connect(&copier, &TBatchCopier::Progress, this, [this, &slow, size](int, qint64 Done) {
        if (Done == 0)
            slow.start(500);
        FCopyProgress->setValue(int(qMin<qint64>(Done, size) * 1000 / size));
    });
    copier.start();
    // The window goes on drawing and answering; what the user does waits for the copy.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    FCopyProgress->hide();
    return result;
}

void TMainForm::ShowSummary(TMakeMode Page, const QString& Text)
{
    QLabel* summary = Page == mmCopy ? ui->lbl_orgfile_info : ui->lbl_ezmovie_direct_info;
    const QString shown = summary->fontMetrics().elidedText(Text, Qt::ElideRight, summary->width());
    summary->setText(shown);
    summary->setToolTip(shown == Text ? QString() : Text);
}

void TMainForm::InspectMovie(TMakeMode Page, const QString& Path)
{
    FMovie[Page] = TMovieInfo{};
    FInspection[Page] = FProbes->Inspect(Path);
    ShowSummary(Page, QString::fromUtf16(ReadingMovieText));
}

void TMainForm::MovieInspected(quint64 Ticket, const QString&, const TMovieInfo& Info)
{
    for (const TMakeMode page : {mmCopy, mmDirect}) {
        if (FInspection[page] != Ticket)
            continue;
        FInspection[page] = 0;
        FMovie[page] = Info;
        const TMovieChoices preset = PresetChoices(Info, Choices());
        ui->cbx_nopic->setChecked(preset.NoPicture);
        ui->rg_voice->SetItemIndex(int(preset.Voice));
        ShowSummary(page, MovieSummary(Info));
    }
}

void TMainForm::TakeInBatch(const QStringList& Files)
{
    const TMakeMode page = ActivePage();
    TBatchForm batch(BatchRows(Files, page, MI_LowerCase->isChecked(), Choices(), QDateTime::currentDateTime()),
                     ReadInputs(), *FProbes, this);
    batch.OnMade = [this](const QList<std::string>& Tags, const QList<TBatchRow>& Rows) {
        std::string all;
        for (const std::string& tag : Tags)
            all += tag;
        const QString text = FromSjis(all);
        ui->mem_tag->setPlainText(text);
        QGuiApplication::clipboard()->setText(text);
        // As if each had been typed: the titles and standby texts used, in row order.
        for (const TBatchRow& row : Rows) {
            AddHistory(ui->dltitle_history, row.Title);
            AddHistory(ui->standby_history, row.Standby);
        }
        // Said once the boxes hold what they take from the list.
        ui->lbl_made->Say(QStringLiteral("タグ %1 件をクリップボードにコピーしました").arg(Tags.size()));
    };
    batch.exec();
}

void TMainForm::TakeInSource(const QString& Path)
{
    FSourcePath = Path;
    ui->edt_orgfile->setText(MI_LowerCase->isChecked() ? LowerCaseRule(Path) : Path);
    TakeInProposals(ui->edt_orgfile->text(), true);
    MeasureSize(mmCopy, Path);
    InspectMovie(mmCopy, Path);
}

void TMainForm::TakeInDirectMovie(const QString& Path)
{
    ui->edt_ezmovie_direct->setText(Path);
    TakeInProposals(Path, false);
    MeasureSize(mmDirect, Path);
    InspectMovie(mmDirect, Path);
}

void TMainForm::bbtn_fileopenClick()
{
    // The field may show the path lower-cased, which names no folder on a case-sensitive system.
    OpenMovies(ui->edt_orgfile->text().isEmpty() ? QString() : FSourcePath, QString(), &TMainForm::TakeInSource);
}

void TMainForm::bbtn_OpenMVFileClick()
{
    OpenMovies(ui->edt_ezmovie_direct->text(), FolderPart(ui->edt_ezmovie->text()), &TMainForm::TakeInDirectMovie);
}

void TMainForm::OpenMovies(const QString& Current, const QString& Folder, void (TMainForm::*TakeIn)(const QString&))
{
    // The folder of the field's file, else Folder, else the one the dialog had last (else home);
    // a folder that is gone opens nowhere.
    for (const QString& start : {FolderPart(Current), Folder})
        if (!start.isEmpty() && QFileInfo(start).isDir()) {
            OpenDialog1.InitialDir = start;
            break;
        }
    if (!Current.isEmpty())
        OpenDialog1.FileName = NamePart(Current);
    OpenDialog1.AllowMultiple = true;
    if (!OpenDialog1.Execute(this))
        return;
    if (OpenDialog1.Files.size() > 1)
        TakeInBatch(OpenDialog1.Files);
    else
        (this->*TakeIn)(OpenDialog1.FileName);
}

void TMainForm::DropDst1FileDrop(QObject* Sender, const QStringList& Files, int X, int Y)
{
    Q_UNUSED(Sender);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    const auto isMovie = [](const QString& Path) {
        const QString name = NamePart(Path);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        return dot >= 0 && name.mid(dot).toLower() == QLatin1String(".amc");
    };
    QStringList movies;
    for (const QString& file : Files)
        if (isMovie(file))
            movies << file;
    // Several movies open the batch list; otherwise the first file alone counts.
    if (movies.size() > 1) {
        // One list at a time: files that come while it is about to open, or open, wait for it.
        if (FBatchPending) {
            FHeldFiles << Files;
            FHeldTimer->start();
            return;
        }
        FBatchPending = true;
        // After the drop is done: the dragging program is not kept waiting on the list.
        QMetaObject::invokeMethod(
            this,
            [this, movies] {
                const auto done = qScopeGuard([this] { FBatchPending = false; });
                TakeInBatch(movies);
            },
            Qt::QueuedConnection);
        return;
    }
    if (Files.isEmpty() || !isMovie(Files.constFirst()))
        return;
    const QString path = Files.constFirst();
    if (ActivePage() == mmCopy)
        TakeInSource(path);
    else
        TakeInDirectMovie(path);
}

void TMainForm::TakeInFiles(const QStringList& Files)
{
    FHeldFiles << Files;
    TakeInHeldFiles();
}

void TMainForm::TakeInHeldFiles()
{
    if (FHeldFiles.isEmpty())
        return;
    // A make would go on with fields changed under it, a dialog with the window changed behind it;
    // files taken in while others are (a box of theirs is open) would go in among theirs.
    if (!FMaking && !FTakingIn && !FBatchPending && !QApplication::activeModalWidget()) {
        const QScopedValueRollback taking(FTakingIn, true);
        ui->pgc_page->setCurrentWidget(ui->TS_copy);
        DropDst1FileDrop(this, FHeldFiles.takeFirst(), 0, 0);
    }
    // One at a time: several movies open their list first.
    if (!FHeldFiles.isEmpty())
        FHeldTimer->start();
}

// The chosen folder with its final separator, as the link and the copy expect; empty on cancel.
static QString ChooseFolderFrom(const QString& Start)
{
    QString path = Start;
    if (!BrowseFolder(path))
        return QString();
    return WithTrailingDelimiter(path);
}

void TMainForm::bbtn_diropenhtmlClick()
{
    const QString path = ChooseFolderFrom(ui->edt_html->text());
    if (path.isEmpty())
        return;
    // Both html buttons come here. The choice also sets the ezMovie folder, replacing one picked
    // earlier, and keeps the two pages on the same html folder.
    ui->edt_html->setText(path);
    ui->edt_ezmovie->setText(path);
    ui->edt_html_direct->setText(path);
}

void TMainForm::bbtn_diropenmovieClick()
{
    const QString path = ChooseFolderFrom(ui->edt_ezmovie->text());
    // This changes the ezMovie folder alone, so a folder apart from the html one has to be picked
    // after it.
    if (!path.isEmpty())
        ui->edt_ezmovie->setText(path);
}

void TMainForm::N301Click(QObject* Sender)
{
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    item->setChecked(true);
    MI_HisCount->SetTag(item->Tag());
    for (QComboBox* box : HistoryBoxes()) {
        const QString text = box->currentText();
        while (box->count() > item->Tag())
            box->removeItem(box->count() - 1);
        box->setEditText(text);
    }
}

void TMainForm::filename_historyKeyDown(QObject* Sender, int Key)
{
    Q_UNUSED(Sender);
    switch (Key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Clear:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Delete:
        // Completion pauses after deleting and moving keys. Otherwise Backspace would bring back
        // the very characters it had just removed.
        FAutoComplete = false;
        break;
    default:
        FAutoComplete = true;
    }
}

void TMainForm::filename_historyChange(QObject* Sender)
{
    auto* box = qobject_cast<QComboBox*>(Sender);
    if (!box || !FAutoComplete)
        return;
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    // The first entry beginning with the typed text wins, ignoring case.
    const int index = box->findText(text, Qt::MatchStartsWith);
    if (index < 0)
        return;
    const QString entry = box->itemText(index);
    box->lineEdit()->setText(entry);
    // The added tail is selected so that further typing replaces it. After "cl", the entry
    // "clip.amc" is shown with 6 characters selected from position 2.
    box->lineEdit()->setSelection(int(text.size()), int(entry.size() - text.size()));
}

void TMainForm::dltitle_historyChange(QObject* Sender)
{
    // The standby text takes the title as typed, before completion extends the title; the
    // standby box's own completion does not run on it.
    ui->standby_history->setEditText(ui->dltitle_history->currentText());
    filename_historyChange(Sender);
}

void TMainForm::filename_historyExit(QObject* Sender)
{
    auto* box = qobject_cast<QComboBox*>(Sender);
    // A blank box is left as it is and adds nothing to the history.
    if (!box || IsBlank(box->currentText()))
        return;
    // The name is brought into its final form before it is stored, so the history holds it with
    // its extension.
    if (box == ui->filename_history)
        box->setEditText(CopyNameOnExit(box->currentText()));
    AddHistory(box, box->currentText());
    // The standby box was filled along with the title without ever having the focus, so its text
    // is stored here too.
    if (box == ui->dltitle_history)
        AddHistory(ui->standby_history, ui->standby_history->currentText());
}

void TMainForm::IniSaveProps1AfterLoad(QObject* Sender)
{
    Q_UNUSED(Sender);
    // A folder written into the file by hand may lack its final separator, and the copy would then
    // be named beside the folder instead of in it. A file from the other system keeps its own.
    for (QLineEdit* folder : {ui->edt_html, ui->edt_ezmovie})
        if (const QString text = folder->text(); !text.endsWith(QLatin1Char('/')) && !text.endsWith(QLatin1Char('\\')))
            folder->setText(WithTrailingDelimiter(text));
    ui->edt_html_direct->setText(ui->edt_html->text());
    const QString name = QStringLiteral("HisCount") + QString::number(MI_HisCount->Tag());
    if (auto* item = findChild<TMenuItem*>(name, Qt::FindDirectChildrenOnly))
        item->setChecked(true);
    // A kind the menu does not offer (a file edited by hand) is the first.
    auto* link =
        findChild<TMenuItem*>(QStringLiteral("LinkKind") + QString::number(MI_Link->Tag()), Qt::FindDirectChildrenOnly);
    LinkKindClick(link ? link : LinkKind0);
    FSites = FSiteValues.Sites();
    FSiteValues = TSiteValues();
    // A list longer than the limit (an older file, a lowered limit) is cut, the first entries kept;
    // but only under a count the menu can set and the file states (or a file without one), so that
    // a broken count, which loads as 0, erases nothing.
    const int limit = HistoryLimit();
    int stated = limit;
    const bool menuCount = (limit == 0 || limit == 5 || limit == 10 || limit == 20)
        && (!IniSaveProps1->ValueExists(SettingsKeys::History, SettingsKeys::Count)
            || TryParseStoreInt(IniSaveProps1->ReadStr(SettingsKeys::History, SettingsKeys::Count), stated))
        && stated == limit;
    for (const auto& [box, section] : HistorySections())
        while (menuCount && box->count() > limit)
            box->removeItem(box->count() - 1);
    ApplyAlwaysTop();
}

QStringList TMainForm::StoredHistory(const QString& Section)
{
    QStringList values;
    TFindStrValueEvent own = std::exchange(
        IniSaveProps1->OnFindStrValue,
        [&values](QObject*, const QString&, const QString&, const QString& Value, bool&) { values << Value; });
    const auto restore = qScopeGuard([&] { IniSaveProps1->OnFindStrValue = std::move(own); });
    IniSaveProps1->FindValues(Section);
    return values;
}

void TMainForm::IniSaveProps1AfterSave(QObject* Sender)
{
    Q_UNUSED(Sender);
    for (const auto& [box, section] : HistorySections()) {
        QStringList own;
        for (int i = 0; i < box->count(); ++i)
            own << box->itemText(i);
        // Another window on the same file (another session's, or one that lost the name) may have
        // added entries since this one loaded it: they stay, after this window's own.
        const QStringList saved =
            MergedHistory(own, FLoadedHistory.value(section), StoredHistory(section), HistoryLimit());
        // Keys of an earlier, longer list must not come back at the next start.
        if (TMemIniFile* ini = IniSaveProps1->IniFile())
            ini->ClearSection(section.toLocal8Bit());
        for (int i = 0; i < saved.size(); ++i)
            IniSaveProps1->WriteStr(section, SettingsKeys::ItemKeyPrefix + QString::number(i), saved.at(i));
    }
    WriteSites(*IniSaveProps1, FSites);
}

void TMainForm::IniSaveProps1FindStrValue(QObject* Sender, const QString& Section, const QString& Key,
                                          const QString& Value, bool& Continue)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Continue);
    if (Section.compare(SettingsKeys::Sites, Qt::CaseInsensitive) == 0) {
        FSiteValues.Take(Key, Value);
        return;
    }
    for (const QString& findKey : IniSaveProps1->FindKeys()) {
        if (findKey != Section)
            continue;
        for (const auto& [box, section] : HistorySections())
            if (section.compare(Section, Qt::CaseInsensitive) == 0) {
                // Loading selects no entry: the edit text stays as it was.
                const QString text = box->currentText();
                FLoadedHistory[section] << Value;
                box->addItem(Value);
                box->setCurrentIndex(-1);
                box->setEditText(text);
                break;
            }
    }
}

} // namespace verandel
