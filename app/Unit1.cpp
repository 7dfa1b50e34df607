#include "app/Unit1.h"
#include "ui_Unit1.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>

#include "app/Unit2.h"
#include "components/DROPDST.h"
#include "components/SaveProp.h"
#include "platform/MemIniFile.h"
#include "platform/DesignFont.h"
#include "platform/FontFit.h"
#include "platform/LineEditLimit.h"
#include "platform/MenuItem.h"
#include "platform/NativePath.h"
#include "platform/RadioGroup.h"
#include "platform/ShellCopyFile.h"
#include "platform/Sjis.h"
#include "tag/LinkPath.h"
#include "tag/TagText.h"
#include "text/HenkanFnc.h"

namespace verandel {

namespace {

const QString InfoCaption = QStringLiteral("情報");
const QString ErrorCaption = QStringLiteral("エラー");
const QString SizeError = QStringLiteral("ファイルサイズの取得に失敗しました");

QChar NativeSeparator()
{
    return QDir::separator();
}

// Leading and trailing blanks and control characters (up to U+0020) removed.
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool IsBlank(const QString& s)
{
    return TrimControls(s).isEmpty();
}

qsizetype LastSeparator(const QString& path, const QString& separators)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (separators.contains(path.at(i)))
            return i;
    return -1;
}

QString FolderPart(const QString& path)
{
    return path.left(LastSeparator(path, PathSeparators()) + 1);
}

QString NamePart(const QString& path)
{
    return path.mid(LastSeparator(path, PathSeparators()) + 1);
}

QString BaseName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// Widens half-width katakana through the core; characters outside CP932 pass unchanged.
QString HanKanaToZenText(const QString& text)
{
    QString result, run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        result += FromSjis(HanKanaToZen(*ToSjis(run)));
        run.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        if (ToSjis(c)) {
            run += c;
        } else {
            flush();
            result += c;
        }
        i += n - 1;
    }
    flush();
    return result;
}

} // namespace

int TextWidthKind(const std::string& S)
{
    bool blank = true;
    for (unsigned char c : S)
        if (c > 0x20)
            blank = false;
    if (blank)
        return -1;
    const std::size_t n = S.size();
    std::size_t m = 0;
    for (std::size_t i = 0; i < n; ++i, ++m)
        if (IsLeadByte(static_cast<unsigned char>(S[i])) && i + 1 < n)
            ++i;
    if (n == m)
        return 1;
    if (2 * m == n)
        return 2;
    return 0;
}

void AddHistory(QComboBox* Box, const QString& Value)
{
    auto* form = qobject_cast<TMainForm*>(Box->window());
    const int limit = form ? form->HistoryLimit() : 0;
    if (limit <= 0)
        return;
    int index = Box->findText(Value, Qt::MatchFixedString);
    if (index < 0) {
        if (Box->count() == limit)
            Box->removeItem(Box->count() - 1);
        Box->insertItem(0, Value);
        index = 0;
    }
    Box->setCurrentIndex(index);
    Box->setEditText(Box->itemText(index));
}

QString StripTrailingDelimiter(const QString& S)
{
    if (!S.isEmpty() && S.back() == NativeSeparator())
        return S.left(S.size() - 1);
    return S;
}

bool BrowseFolder(QString& Path)
{
    QString folder = StripTrailingDelimiter(Path);
    if (folder.isEmpty() && !Path.isEmpty())
        folder = Path; // a root folder
    if (!ChooseFolder(QApplication::activeWindow(), QStringLiteral("フォルダを選択してください。"), folder))
        return false;
    Path = folder;
    return true;
}

TMainForm::TMainForm(QWidget* parent, const QString& SettingsFile)
    : QMainWindow(parent), ui(new Ui::MainForm)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("MainForm"));

    setFont(DesignFont(12));
    ui->bbtn_make->setFont(DesignFont(15));

    const QColor face = palette().color(QPalette::Button);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, face);
    setPalette(pal);
    setAutoFillBackground(true);
    for (QLineEdit* e : {ui->edt_orgfile, ui->edt_html, ui->edt_ezmovie, ui->edt_html_direct, ui->edt_ezmovie_direct}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, face);
        e->setPalette(p);
    }

    ui->rg_type->SetItems({QStringLiteral("ダウンロード"), QStringLiteral("ショートストリーミング")});
    ui->rg_type->SetItemIndex(0);
    ui->rg_voice->SetItems({QStringLiteral("QCELP"), QStringLiteral("MP3"), QStringLiteral("なし")});
    ui->rg_voice->SetItemIndex(0);
    ui->rg_type->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 2; ++i)
        ui->rg_type->Button(i)->setFocusPolicy(Qt::NoFocus);
    ui->gb_type->setFocusPolicy(Qt::NoFocus);
    FitToFont(this);
    // The sound buttons are made after the form's tab order was set.
    QWidget::setTabOrder(ui->standby_history, ui->rg_voice->Button(0));
    QWidget::setTabOrder(ui->rg_voice->Button(0), ui->rg_voice->Button(1));
    QWidget::setTabOrder(ui->rg_voice->Button(1), ui->rg_voice->Button(2));
    QWidget::setTabOrder(ui->rg_voice->Button(2), ui->cbx_nopic);

    ui->filename_history->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->mem_tag->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->dltitle_history->setAttribute(Qt::WA_InputMethodEnabled, true);
    ui->standby_history->setAttribute(Qt::WA_InputMethodEnabled, true);
    for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history}) {
        box->setCompleter(nullptr);
        box->setDuplicatesEnabled(true);
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box] {
            if (box == ui->dltitle_history)
                dltitle_historyChange(box);
            else
                filename_historyChange(box);
        });
        RefuseOverlongInput(box->lineEdit(), [this, box] {
            Inform(QStringLiteral("32767文字を超える文字列は入力できません"), box);
        });
        connect(box, &QComboBox::activated, this, [this, box] {
            if (box == ui->dltitle_history)
                dltitle_historyChange(box);
            else
                filename_historyChange(box);
        });
    }

    BuildMenu();

    OpenDialog1.DefaultExt = QStringLiteral("amc");
    OpenDialog1.Filter = QStringLiteral("ezmovieファイル(*.amc)");

    connect(ui->bbtn_make, &QPushButton::clicked, this, [this] { bbtn_makeClick(); });
    connect(ui->bbtn_close, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->sb_dl, &QToolButton::clicked, this, [this] { sb_dlClick(ui->sb_dl); });
    connect(ui->sb_ssm, &QToolButton::clicked, this, [this] { sb_dlClick(ui->sb_ssm); });
    connect(ui->bbtn_fileopen, &QPushButton::clicked, this, [this] { bbtn_fileopenClick(); });
    connect(ui->bbtn_OpenMVFile, &QPushButton::clicked, this, [this] { bbtn_OpenMVFileClick(); });
    connect(ui->bbtn_diropenhtml, &QPushButton::clicked, this, [this] { bbtn_diropenhtmlClick(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { bbtn_diropenhtmlClick(); });
    connect(ui->bbtn_diropenmovie, &QPushButton::clicked, this, [this] { bbtn_diropenmovieClick(); });

    DropDst1 = new TDropDst(this);
    DropDst1->setObjectName(QStringLiteral("DropDst1"));
    DropDst1->SetTarget(htForm);
    DropDst1->OnFileDrop = [this](QObject* Sender, const QStringList& Files, int X, int Y) {
        DropDst1FileDrop(Sender, Files, X, Y);
    };

    // The window sees every key before the focused control.
    qApp->installEventFilter(this);

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/verandel.svg")));
    // The menu bar's height as the window's layout gives it, which in Windows' style is not
    // always that of its size hint.
    const int menuHeight = menuBar()->heightForWidth(458);
    const QSize size(458, 484 + (menuHeight > 0 ? menuHeight : menuBar()->sizeHint().height()));
    setFixedSize(size);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));

    IniSaveProps1 = new TIniSaveProps(this);
    IniSaveProps1->setObjectName(QStringLiteral("IniSaveProps1"));
    IniSaveProps1->FileName = SettingsFile;
    IniSaveProps1->AutoLoad = false;
    IniSaveProps1->SetAutoSave(false);
    IniSaveProps1->SetRestorePlacement(
        {TRestoreKind::Enabled, TRestoreKind::AllowMinimize, TRestoreKind::AllowMaximize});
    IniSaveProps1->SetFindKeys({QStringLiteral("filename_history"), QStringLiteral("dltitle_history"),
                                QStringLiteral("standby_history")});
    TProps& props = IniSaveProps1->Props();
    props.Add(ui->edt_html, QStringLiteral("Text"), QStringLiteral("dirs"), QStringLiteral("html_dir"));
    props.Add(ui->edt_ezmovie, QStringLiteral("Text"), QStringLiteral("dirs"), QStringLiteral("movie_dir"));
    props.Add(MI_HisCount, QStringLiteral("Tag"), QStringLiteral("History"), QStringLiteral("Count"));
    props.Add(MI_AlwaysTop, QStringLiteral("Checked"), QStringLiteral("AlwaysTop"));
    props.Add(MI_LowerCase, QStringLiteral("Checked"), QStringLiteral("LowerCase"));
    IniSaveProps1->OnAfterLoad = [this](QObject* Sender) { IniSaveProps1AfterLoad(Sender); };
    IniSaveProps1->OnAfterSave = [this](QObject* Sender) { IniSaveProps1AfterSave(Sender); };
    IniSaveProps1->OnFindStrValue = [this](QObject* Sender, const QString& Section, const QString& Key,
                                           const QString& Value, bool& Continue) {
        IniSaveProps1FindStrValue(Sender, Section, Key, Value, Continue);
    };

    DropDst1->Loaded();
    FormCreate();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
    FormDestroy();
    delete ui;
}

void TMainForm::BuildMenu()
{
    auto item = [this](const char* name, const QString& caption) {
        auto* a = new TMenuItem(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    File1 = item("File1", QStringLiteral("ファイル"));
    Close1 = item("Close1", QStringLiteral("閉じる"));
    N1 = item("N1", QStringLiteral("設定"));
    MI_AlwaysTop = item("MI_AlwaysTop", QStringLiteral("常に前面に表示"));
    MI_LowerCase = item("MI_LowerCase", QStringLiteral("半角英数文字を小文字に変換"));
    MI_HisCount = item("MI_HisCount", QStringLiteral("入力項目の履歴数"));
    HisCount0 = item("HisCount0", QStringLiteral("なし"));
    HisCount5 = item("HisCount5", QStringLiteral("5"));
    HisCount10 = item("HisCount10", QStringLiteral("10"));
    HisCount20 = item("HisCount20", QStringLiteral("20"));
    N2 = item("N2", QString());
    N2->setSeparator(true);
    MI_About = item("MI_About", QStringLiteral("このソフトについて"));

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

    auto* fileMenu = new QMenu(this);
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
    settingsMenu->addAction(N2);
    settingsMenu->addAction(MI_About);
    N1->setMenu(settingsMenu);
    menuBar()->addAction(File1);
    menuBar()->addAction(N1);

    // The handlers invert the tick themselves, so Qt's own toggle is undone first.
    connect(Close1, &QAction::triggered, this, [this] { Close1Click(); });
    connect(MI_AlwaysTop, &QAction::triggered, this, [this](bool checked) {
        MI_AlwaysTop->setChecked(!checked);
        MI_AlwaysTopClick();
    });
    connect(MI_LowerCase, &QAction::triggered, this, [this](bool checked) {
        MI_LowerCase->setChecked(!checked);
        MI_LowerCaseClick();
    });
    connect(MI_About, &QAction::triggered, this, [this] { MI_AboutClick(); });
}

int TMainForm::HistoryLimit() const
{
    return MI_HisCount->Tag();
}

int TMainForm::ActivePage() const
{
    return ui->pgc_page->currentWidget() == ui->TS_copy ? 0 : 1;
}

void TMainForm::FormCreate()
{
    try {
        IniSaveProps1->Load();
    } catch (const std::exception& e) {
        ReportException(e);
    }
}

void TMainForm::FormDestroy()
{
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

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Re-creating the window for the top-most state shows it again; that is no new start.
    if (!event->spontaneous() && !FShown) {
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
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    if (visible)
        show();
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

void TMainForm::MI_AboutClick()
{
    auto dialog = std::make_unique<TForm2>(this);
    dialog->exec();
}

void TMainForm::sb_dlClick(QObject* Sender)
{
    ui->rg_type->SetItemIndex(Sender == ui->sb_dl ? 0 : 1);
}

bool TMainForm::FormKeyPress(QWidget* target)
{
    Q_UNUSED(target);
    focusNextPrevChild(true);
    return true;
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The box passes its keys straight to its line edit, past this filter: either may be the receiver.
        if (QComboBox* box = HistoryBox(watched))
            filename_historyKeyDown(box, key->key());
        if (widget && widget->window() == this && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return FormKeyPress(widget);
    } else if (event->type() == QEvent::FocusOut) {
        auto* focus = static_cast<QFocusEvent*>(event);
        QComboBox* box = HistoryBox(watched);
        if (box && watched == box && focus->reason() != Qt::PopupFocusReason
            && focus->reason() != Qt::ActiveWindowFocusReason)
            filename_historyExit(box);
    }
    return QMainWindow::eventFilter(watched, event);
}

QComboBox* TMainForm::HistoryBox(QObject* sender) const
{
    for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history})
        if (sender == box || sender == box->lineEdit())
            return box;
    return nullptr;
}

void TMainForm::Inform(const QString& message, QWidget* focus)
{
    ShowMessage(this, mtInformation, InfoCaption, message);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

bool TMainForm::CheckInputs()
{
    const bool copy = ActivePage() == 0;
    if (copy) {
        if (ui->edt_orgfile->text().isEmpty()) {
            Inform(QStringLiteral("コピー元ファイルを選択してください"), ui->bbtn_fileopen);
            return false;
        }
        const QString name = ui->filename_history->currentText();
        const QString trimmed = TrimControls(name);
        if (IsBlank(name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
            || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) {
            Inform(QStringLiteral("コピー後のファイル名を入力・選択してください"), ui->filename_history);
            return false;
        }
        if (ui->edt_html->text().isEmpty()) {
            Inform(QStringLiteral("htmlディレクトリを選択してください"), ui->bbtn_diropenhtml);
            return false;
        }
        if (ui->edt_ezmovie->text().isEmpty()) {
            Inform(QStringLiteral("ezMovieディレクトリを選択してください"), ui->bbtn_diropenmovie);
            return false;
        }
    } else {
        if (ui->edt_html_direct->text().isEmpty()) {
            Inform(QStringLiteral("htmlディレクトリを選択してください"), ui->BitBtn2);
            return false;
        }
        if (ui->edt_ezmovie_direct->text().isEmpty()) {
            Inform(QStringLiteral("ezMovieファイルを選択してください"), ui->bbtn_OpenMVFile);
            return false;
        }
    }
    const TPageSize size = FFileSize[copy ? 0 : 1];
    if (!size.Known) {
        ShowMessage(this, mtError, ErrorCaption, SizeError);
        (copy ? ui->bbtn_fileopen : ui->bbtn_OpenMVFile)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (IsBlank(ui->dltitle_history->currentText())) {
        Inform(QStringLiteral("データフォルダに保存されるファイル名を入力・選択してください"), ui->dltitle_history);
        return false;
    }
    if (IsBlank(ui->standby_history->currentText())) {
        Inform(QStringLiteral("ダウンロードリンクに表示されるメッセージを入力・選択してください"), ui->standby_history);
        return false;
    }
    if (ui->rg_type->ItemIndex() == 1 && size.Size > 140000) {
        Inform(QStringLiteral("ショートストリーミングでは140kより大きいファイルは設定できません"), nullptr);
        return false;
    }
    if (ui->cbx_nopic->isChecked() && ui->rg_voice->ItemIndex() == 2) {
        Inform(QStringLiteral("「映像=なし」「音声=なし」は同時に選択できません"), ui->rg_voice);
        return false;
    }

    // Every text that goes into the tag must be representable in the tag's code page.
    QList<std::pair<QString, QWidget*>> texts;
    if (copy)
        texts = {{ui->edt_html->text(), ui->bbtn_diropenhtml},
                 {ui->edt_ezmovie->text(), ui->bbtn_diropenmovie},
                 {ui->filename_history->currentText(), ui->filename_history}};
    else
        texts = {{ui->edt_html_direct->text(), ui->BitBtn2}, {ui->edt_ezmovie_direct->text(), ui->bbtn_OpenMVFile}};
    texts.append({ui->dltitle_history->currentText(), ui->dltitle_history});
    texts.append({ui->standby_history->currentText(), ui->standby_history});
    for (const auto& [text, focus] : texts) {
        if (!ToSjis(text)) {
            Inform(QStringLiteral("Shift_JISで表せない文字が含まれています"), focus);
            return false;
        }
    }

    const QString page = copy ? ui->edt_html->text() : ui->edt_html_direct->text();
    const QString movie = copy ? ui->edt_ezmovie->text() : ui->edt_ezmovie_direct->text();
    if (!OnSameDrive(*ToSjis(page), *ToSjis(movie))) {
        Inform(QStringLiteral("htmlディレクトリとezMovieの置き場所を同じドライブにしてください"),
               copy ? ui->bbtn_diropenhtml : ui->BitBtn2);
        return false;
    }
    return true;
}

void TMainForm::bbtn_makeClick()
{
    if (!CheckInputs())
        return;
    const char sep = static_cast<char>(NativeSeparator().unicode());
    TTagRequest request{};
    if (ActivePage() == 0) {
        request.Mode = mmCopy;
        const QString destination = ui->edt_ezmovie->text() + ui->filename_history->currentText();
        const QString source = FSourcePath.isEmpty() ? ui->edt_orgfile->text() : FSourcePath;
        // The copy reports its own failures. The tag states the measured size, so a source
        // that is no longer that file stops it; after other failures it is made regardless.
        if (ShellCopyFile(source, destination, FFileSize[0].Size) == ShellCopySourceFailed)
            return;
        request.Link = RelativeLinkPath(*ToSjis(ui->edt_html->text()), *ToSjis(ui->edt_ezmovie->text()), sep)
                       + *ToSjis(ui->filename_history->currentText());
        request.Size = FFileSize[0].Size;
    } else {
        request.Mode = mmDirect;
        request.Link = RelativeLinkPath(*ToSjis(ui->edt_html_direct->text()), *ToSjis(ui->edt_ezmovie_direct->text()), sep);
        request.Size = FFileSize[1].Size;
    }
    request.DataKind = static_cast<TDataKind>(ui->rg_type->ItemIndex());
    request.Standby = *ToSjis(ui->standby_history->currentText());
    request.Title = *ToSjis(ui->dltitle_history->currentText());
    request.NoPicture = ui->cbx_nopic->isChecked();
    request.Voice = static_cast<TVoice>(ui->rg_voice->ItemIndex());

    const QString tag = FromSjis(ComposeTagText(request));
    ui->mem_tag->setPlainText(tag);
    QGuiApplication::clipboard()->setText(tag);
}

QString TMainForm::LowerCaseRule(const QString& path) const
{
    if (!MI_LowerCase->isChecked())
        return path;
    QString s = path;
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 0x20);
    return s;
}

void TMainForm::TakeInProposals(const QString& path, bool proposeCopyName)
{
    const QString title = HanKanaToZenText(ComposedForSjis(BaseName(NamePart(path))));
    AddHistory(ui->dltitle_history, title);
    AddHistory(ui->standby_history, title);
    if (!proposeCopyName)
        return;
    const auto bytes = ToSjis(title);
    QString name;
    if (bytes && TextWidthKind(*bytes) == 1)
        name = title + QStringLiteral(".amc");
    else
        name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".amc");
    AddHistory(ui->filename_history, name);
}

void TMainForm::MeasureSize(int page, const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly)) {
        const qint64 size = file.size();
        file.close();
        if (size >= 0 && size <= 2147483647) {
            FFileSize[page] = {static_cast<std::int32_t>(size), true};
            return;
        }
    }
    FFileSize[page].Known = false;
    ShowMessage(this, mtError, ErrorCaption, SizeError);
}

void TMainForm::TakeInSource(const QString& path)
{
    FSourcePath = path;
    ui->edt_orgfile->setText(LowerCaseRule(path));
    TakeInProposals(ui->edt_orgfile->text(), true);
    MeasureSize(0, path);
}

void TMainForm::TakeInDirectMovie(const QString& path)
{
    ui->edt_ezmovie_direct->setText(path);
    TakeInProposals(path, false);
    MeasureSize(1, path);
}

void TMainForm::bbtn_fileopenClick()
{
    // The field may show the path lower-cased, which names no folder on a case-sensitive system.
    const QString current = ui->edt_orgfile->text().isEmpty() ? QString() : FSourcePath;
    if (!current.isEmpty()) {
        OpenDialog1.InitialDir = FolderPart(current);
        OpenDialog1.FileName = NamePart(current);
    }
    if (OpenDialog1.Execute(this))
        TakeInSource(OpenDialog1.FileName);
}

void TMainForm::bbtn_OpenMVFileClick()
{
    const QString current = ui->edt_ezmovie_direct->text();
    if (!current.isEmpty()) {
        OpenDialog1.InitialDir = FolderPart(current);
        OpenDialog1.FileName = NamePart(current);
    } else {
        OpenDialog1.InitialDir = FolderPart(ui->edt_ezmovie->text());
    }
    if (OpenDialog1.Execute(this))
        TakeInDirectMovie(OpenDialog1.FileName);
}

void TMainForm::DropDst1FileDrop(QObject* Sender, const QStringList& Files, int X, int Y)
{
    Q_UNUSED(Sender);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (Files.isEmpty())
        return;
    const QString path = Files.constFirst();
    const QString name = NamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || name.mid(dot).toLower() != QLatin1String(".amc"))
        return;
    if (ActivePage() == 0)
        TakeInSource(path);
    else
        TakeInDirectMovie(path);
}

// The chosen folder with its final separator, as the link and the copy expect; empty on cancel.
static QString ChooseFolderFrom(const QString& start)
{
    QString path = start;
    if (!BrowseFolder(path))
        return QString();
    if (!path.endsWith(NativeSeparator()))
        path += NativeSeparator();
    return path;
}

void TMainForm::bbtn_diropenhtmlClick()
{
    const QString path = ChooseFolderFrom(ui->edt_html->text());
    if (path.isEmpty())
        return;
    ui->edt_html->setText(path);
    ui->edt_ezmovie->setText(path);
    ui->edt_html_direct->setText(path);
}

void TMainForm::bbtn_diropenmovieClick()
{
    const QString path = ChooseFolderFrom(ui->edt_ezmovie->text());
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
    for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history}) {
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
    const int index = box->findText(text, Qt::MatchStartsWith);
    if (index < 0)
        return;
    const QString entry = box->itemText(index);
    box->lineEdit()->setText(entry);
    box->lineEdit()->setSelection(int(text.size()), int(entry.size() - text.size()));
}

void TMainForm::dltitle_historyChange(QObject* Sender)
{
    // The standby text follows the title as completed, so that both boxes show the same text.
    filename_historyChange(Sender);
    ui->standby_history->setEditText(ui->dltitle_history->currentText());
}

void TMainForm::filename_historyExit(QObject* Sender)
{
    auto* box = qobject_cast<QComboBox*>(Sender);
    if (!box || IsBlank(box->currentText()))
        return;
    if (box == ui->filename_history) {
        // A copy name must be a plain file name wherever the site is served.
        QString name = box->currentText();
        name = name.mid(LastSeparator(name, QStringLiteral("\\/:")) + 1);
        box->setEditText(BaseName(name) + QStringLiteral(".amc"));
    }
    AddHistory(box, box->currentText());
    if (box == ui->dltitle_history)
        AddHistory(ui->standby_history, ui->standby_history->currentText());
}

void TMainForm::IniSaveProps1AfterLoad(QObject* Sender)
{
    Q_UNUSED(Sender);
    ui->edt_html_direct->setText(ui->edt_html->text());
    const QString name = QStringLiteral("HisCount") + QString::number(MI_HisCount->Tag());
    if (auto* item = findChild<TMenuItem*>(name, Qt::FindDirectChildrenOnly))
        item->setChecked(true);
    // A list longer than the limit (an older file, a lowered limit) is cut, the first entries kept;
    // but only under a count the menu can set, so that a broken count erases nothing.
    const int limit = HistoryLimit();
    int stored = limit;
    const bool menuCount = (limit == 0 || limit == 5 || limit == 10 || limit == 20)
        && (!IniSaveProps1->ValueExists(QStringLiteral("History"), QStringLiteral("Count"))
            || TryParseStoreInt(IniSaveProps1->ReadStr(QStringLiteral("History"), QStringLiteral("Count")), stored));
    for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history})
        while (menuCount && box->count() > limit)
            box->removeItem(box->count() - 1);
    ApplyAlwaysTop();
}

void TMainForm::IniSaveProps1AfterSave(QObject* Sender)
{
    Q_UNUSED(Sender);
    for (QComboBox* box : {ui->filename_history, ui->dltitle_history, ui->standby_history}) {
        // Keys of an earlier, longer list must not come back at the next start.
        if (TMemIniFile* ini = IniSaveProps1->IniFile())
            ini->ClearSection(box->objectName().toLocal8Bit());
        for (int i = 0; i < box->count(); ++i)
            IniSaveProps1->WriteStr(box->objectName(), QStringLiteral("Items") + QString::number(i), box->itemText(i));
    }
}

void TMainForm::IniSaveProps1FindStrValue(QObject* Sender, const QString& Section, const QString& Key,
                                          const QString& Value, bool& Continue)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Key);
    Q_UNUSED(Continue);
    for (const QString& findKey : IniSaveProps1->FindKeys()) {
        if (findKey != Section)
            continue;
        for (QComboBox* box : findChildren<QComboBox*>())
            if (box->objectName().compare(Section, Qt::CaseInsensitive) == 0) {
                // Loading selects no entry: the edit text stays as it was.
                const QString text = box->currentText();
                box->addItem(Value);
                box->setCurrentIndex(-1);
                box->setEditText(text);
                break;
            }
    }
}

} // namespace verandel
