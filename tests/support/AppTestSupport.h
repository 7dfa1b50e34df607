#pragma once
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <QTest>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "app/Unit1.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ProgramStyle.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/support/NextModal.h"

namespace verandel::test {

// Every dialog goes through the seam; each test gets its own settings file.
inline void InitAppTests()
{
    QApplication::setApplicationName(QStringLiteral("Verandel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Verandel"));
    UseProgramStyle();
    DialogSeam::SetEnabled(true);
}

// A path as the program's fields hold it: "\" separators on Windows.
inline QString Native(const QString& Path)
{
    return QDir::toNativeSeparators(Path);
}

// Writes the file; its path as the program's fields hold it.
inline QString WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(Path));
    f.write(Bytes);
    return Native(Path);
}

inline QByteArray ReadFile(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clicks the widget's centre through its window, as the window system delivers a click.
inline void ClickOn(QWidget* Widget, Qt::MouseButton Button = Qt::LeftButton, QPoint At = QPoint(-1, -1))
{
    // A user can only click what shows.
    QVERIFY2(Widget->isVisible(), qPrintable(Widget->objectName()));
    QWidget* window = Widget->window();
    if (At == QPoint(-1, -1))
        At = Widget->rect().center();
    QTest::mouseClick(window->windowHandle(), Button, Qt::NoModifier, Widget->mapTo(window, At));
}

// A menu item's caption as a user reads it: without its mnemonic, "設定" of "設定(&S)", "サイト..."
// of "サイト(&W)...".
inline QString Caption(const QAction* Action)
{
    QString text = Action->text();
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)(?=(\\.\\.\\.)?$)"));
    return text.remove(mnemonic).remove(QLatin1Char('&'));
}

// Opens a menu of the window's menu bar with the mouse and clicks the item of that caption.
inline void ChooseMenu(QMainWindow* Window, const QStringList& Path)
{
    QMenuBar* bar = Window->menuBar();
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (Caption(a) == Path.at(0))
            title = a;
    QVERIFY(title && title->menu());
    ClickOn(bar, Qt::LeftButton, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    for (qsizetype i = 1; i < Path.size(); ++i) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (Caption(a) == Path.at(i))
                item = a;
        QVERIFY(item);
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu->windowHandle(), at);
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        if (item->menu()) {
            menu = item->menu();
            QTRY_VERIFY(menu->isVisible());
        }
    }
}

// Types ASCII text as key presses to the window, which hands them to its focus widget.
inline void TypeKeys(QWidget* Window, const QString& Text)
{
    for (QChar c : Text)
        QTest::keyClick(Window->windowHandle(), c.toLatin1());
}

inline void PressKey(QWidget* Window, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
{
    QTest::keyClick(Window->windowHandle(), Key, Modifiers);
}

inline QStringList Items(const QComboBox* Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// The child of that object name; the test stops when owner (named so in the message) has none.
template <class T>
T* Child(const QObject* Owner, const char* OwnerName, const char* Name)
{
    auto* object = Owner->findChild<T*>(QLatin1String(Name));
    if (!object)
        qFatal("%s has no %s", OwnerName, Name);
    return object;
}

// A window's controls found by their object names; the test stops where one is missing.
struct TNamedControls {
    TNamedControls(QWidget* Form, const char* What) : Form(Form), What(What) { }

    template <class T>
    T* Get(const char* Name) const
    {
        return Child<T>(Form, What, Name);
    }

    QWidget* Form;
    const char* What; // the window, as the message names it
};

// The main window's controls and menu items.
struct TControls : TNamedControls {
    explicit TControls(QWidget* Form) : TNamedControls(Form, "the main window") { }

    QWidget* centralwidget = Get<QWidget>("centralwidget");
    QTabWidget* pgc_page = Get<QTabWidget>("pgc_page");
    QWidget* TS_copy = Get<QWidget>("TS_copy");
    QWidget* ts_file = Get<QWidget>("ts_file");
    QLineEdit* edt_orgfile = Get<QLineEdit>("edt_orgfile");
    QLineEdit* edt_html = Get<QLineEdit>("edt_html");
    QLineEdit* edt_ezmovie = Get<QLineEdit>("edt_ezmovie");
    QLineEdit* edt_html_direct = Get<QLineEdit>("edt_html_direct");
    QLineEdit* edt_ezmovie_direct = Get<QLineEdit>("edt_ezmovie_direct");
    QComboBox* filename_history = Get<QComboBox>("filename_history");
    QComboBox* dltitle_history = Get<QComboBox>("dltitle_history");
    QComboBox* standby_history = Get<QComboBox>("standby_history");
    QPushButton* bbtn_fileopen = Get<QPushButton>("bbtn_fileopen");
    QPushButton* bbtn_diropenhtml = Get<QPushButton>("bbtn_diropenhtml");
    QPushButton* bbtn_diropenmovie = Get<QPushButton>("bbtn_diropenmovie");
    QPushButton* BitBtn2 = Get<QPushButton>("BitBtn2");
    QPushButton* bbtn_OpenMVFile = Get<QPushButton>("bbtn_OpenMVFile");
    QPushButton* bbtn_make = Get<QPushButton>("bbtn_make");
    QPushButton* bbtn_close = Get<QPushButton>("bbtn_close");
    QToolButton* sb_dl = Get<QToolButton>("sb_dl");
    QToolButton* sb_ssm = Get<QToolButton>("sb_ssm");
    TRadioGroup* rg_type = Get<TRadioGroup>("rg_type");
    TRadioGroup* rg_voice = Get<TRadioGroup>("rg_voice");
    QCheckBox* cbx_nopic = Get<QCheckBox>("cbx_nopic");
    QPlainTextEdit* mem_tag = Get<QPlainTextEdit>("mem_tag");
    TMenuItem* Close1 = Get<TMenuItem>("Close1");
    TMenuItem* MI_AlwaysTop = Get<TMenuItem>("MI_AlwaysTop");
    TMenuItem* MI_LowerCase = Get<TMenuItem>("MI_LowerCase");
    TMenuItem* MI_HisCount = Get<TMenuItem>("MI_HisCount");
    TMenuItem* HisCount0 = Get<TMenuItem>("HisCount0");
    TMenuItem* HisCount5 = Get<TMenuItem>("HisCount5");
    TMenuItem* HisCount10 = Get<TMenuItem>("HisCount10");
    TMenuItem* HisCount20 = Get<TMenuItem>("HisCount20");
    TMenuItem* MI_About = Get<TMenuItem>("MI_About");
    TMenuItem* MI_Link = Get<TMenuItem>("MI_Link");
    TMenuItem* LinkKind0 = Get<TMenuItem>("LinkKind0");
    TMenuItem* LinkKind1 = Get<TMenuItem>("LinkKind1");
    TMenuItem* LinkKind2 = Get<TMenuItem>("LinkKind2");
    TMenuItem* MI_Sites = Get<TMenuItem>("MI_Sites");
};

// A main window on the given settings file, shown and active, its movie reader looked for in
// the folders given (the program's own places when not given).
inline std::unique_ptr<TMainForm> ShowForm(const QString& SettingsFile, const std::optional<QStringList>& ReaderFolders)
{
    auto form = std::make_unique<TMainForm>(nullptr, SettingsFile, ReaderFolders);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

// Without the movie library by default, as where it cannot be loaded: the rules then meet any
// file without a question.
inline std::unique_ptr<TMainForm> ShowForm(const QString& SettingsFile, bool Inspect = false)
{
    return ShowForm(SettingsFile, Inspect ? std::nullopt : std::optional<QStringList>(QStringList()));
}

// What the window tests share: a temporary folder, and for each test a main window on a
// settings file of its own there, shown and active, with its controls.
class TFormFixture {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TControls> ui;

    QString SettingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }

    void OpenForm(bool Inspect = false)
    {
        OpenForm(Inspect ? std::nullopt : std::optional<QStringList>(QStringList()));
    }
    void OpenForm(const std::optional<QStringList>& ReaderFolders)
    {
        DialogSeam::Clear();
        form = ShowForm(SettingsFile(), ReaderFolders);
        ui = std::make_unique<TControls>(form.get());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    void CloseForm()
    {
        ui.reset();
        form.reset();
        QFile::remove(SettingsFile());
    }
};

// The site dialog's controls (設定 → サイト).
struct TSitesDialog : TNamedControls {
    explicit TSitesDialog(QWidget* Dialog) : TNamedControls(Dialog, "the site dialog") { }

    QTreeWidget* List = Get<QTreeWidget>("lv_sites");
    QLineEdit* Address = Get<QLineEdit>("edt_address");
    QPushButton* Add = Get<QPushButton>("bbtn_addsite");
    QPushButton* Remove = Get<QPushButton>("bbtn_removesite");
    QPushButton* Ok = Get<QPushButton>("bbtn_ok");
    QPushButton* Cancel = Get<QPushButton>("bbtn_cancel");

    // The sites listed: root, then address, each.
    QStringList Rows() const
    {
        QStringList rows;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            rows << List->topLevelItem(i)->text(0) << List->topLevelItem(i)->text(1);
        return rows;
    }
    void ClickRow(int Row) const
    {
        QTreeWidgetItem* item = List->topLevelItem(Row);
        List->scrollToItem(item);
        ClickOn(List->viewport(), Qt::LeftButton, List->visualItemRect(item).center());
    }
    // 追加 with the folder chooser answered, then the address typed where the focus went.
    void AddSite(const QString& Folder, const QString& AddressText) const
    {
        DialogSeam::QueueAnswer(Folder);
        ClickOn(Add);
        if (!AddressText.isEmpty())
            TypeKeys(Form, AddressText);
    }
};

// Opens 設定 → サイト... with the mouse and hands the dialog to body, which closes it as a user
// does (a dialog left open is cancelled, so that a failed check does not keep the test waiting).
inline void WithSitesDialog(QMainWindow* Form, const std::function<void(const TSitesDialog&)>& Body)
{
    bool done = false;
    OnNextModal(Form, [&](QWidget* Modal) {
        const auto close = qScopeGuard([&] {
            if (Modal->isVisible())
                qobject_cast<QDialog*>(Modal)->reject();
            done = true;
        });
        QCOMPARE(Modal->objectName(), QStringLiteral("SitesForm"));
        Body(TSitesDialog(Modal));
    });
    ChooseMenu(Form, {QStringLiteral("設定"), QStringLiteral("サイト...")});
    QTRY_VERIFY(done);
}

// Adds the sites, folder and address each, through the dialog, and presses OK.
inline void AddSites(QMainWindow* Form, const QList<std::pair<QString, QString>>& Sites)
{
    WithSitesDialog(Form, [&](const TSitesDialog& Dialog) {
        for (const auto& [folder, address] : Sites)
            Dialog.AddSite(folder, address);
        ClickOn(Dialog.Ok);
        QVERIFY(!Dialog.Form->isVisible());
    });
}

// Shows the page with a click on its tab.
inline void ShowPage(const TControls& Ui, QWidget* Page)
{
    QTabBar* tabs = Ui.pgc_page->tabBar();
    ClickOn(tabs, Qt::LeftButton, tabs->tabRect(Ui.pgc_page->indexOf(Page)).center());
}

// Presses the make button with the mouse; the dialogs it showed.
inline QList<DialogSeam::Record> Make(const TControls& Ui)
{
    DialogSeam::TakeRecords();
    ClickOn(Ui.bbtn_make);
    return DialogSeam::TakeRecords();
}

// Chooses a file with a page's open button (its dialog answered with path); the dialogs shown.
inline QList<DialogSeam::Record> Choose(QPushButton* Button, const QString& Path)
{
    DialogSeam::TakeRecords();
    DialogSeam::QueueAnswer(Path);
    ClickOn(Button);
    return DialogSeam::TakeRecords();
}

// The size that the tag on the clipboard states.
inline QString TagSize()
{
    const QString tag = QGuiApplication::clipboard()->text();
    const QString key = QStringLiteral("<param name=\"size\" value=\"");
    const qsizetype at = tag.indexOf(key);
    return at < 0 ? QString()
                  : tag.mid(at + key.size(), tag.indexOf(QLatin1Char('"'), at + key.size()) - at - key.size());
}

// The size the window measured for the page shown: a tag made with Folder as every folder
// (on the copy page the movie is copied there), the size it states; empty when none was made.
inline QString MeasuredSize(const TControls& Ui, const QString& Folder)
{
    QDir().mkpath(Folder);
    for (QLineEdit* edit : {Ui.edt_html, Ui.edt_ezmovie, Ui.edt_html_direct})
        edit->setText(QDir::toNativeSeparators(Folder + QLatin1Char('/')));
    QGuiApplication::clipboard()->clear();
    Make(Ui);
    return TagSize();
}

} // namespace verandel::test
