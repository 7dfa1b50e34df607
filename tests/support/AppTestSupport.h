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
inline QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Writes the file; its path as the program's fields hold it.
inline QString WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return Native(path);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clicks the widget's centre through its window, as the window system delivers a click.
inline void ClickOn(QWidget* widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1))
{
    // A user can only click what shows.
    QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
    QWidget* window = widget->window();
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, widget->mapTo(window, at));
}

// A menu item's caption as a user reads it: without its mnemonic, "設定" of "設定(&S)", "サイト..."
// of "サイト(&W)...".
inline QString Caption(const QAction* action)
{
    QString text = action->text();
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)(?=(\\.\\.\\.)?$)"));
    return text.remove(mnemonic).remove(QLatin1Char('&'));
}

// Opens a menu of the window's menu bar with the mouse and clicks the item of that caption.
inline void ChooseMenu(QMainWindow* window, const QStringList& path)
{
    QMenuBar* bar = window->menuBar();
    QAction* title = nullptr;
    for (QAction* a : bar->actions())
        if (Caption(a) == path.at(0))
            title = a;
    QVERIFY(title && title->menu());
    ClickOn(bar, Qt::LeftButton, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    QTRY_VERIFY(menu->isVisible());
    for (qsizetype i = 1; i < path.size(); ++i) {
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (Caption(a) == path.at(i))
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
inline void TypeKeys(QWidget* window, const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

inline void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

inline QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The child of that object name; the test stops when owner (named so in the message) has none.
template <class T>
T* Child(const QObject* owner, const char* ownerName, const char* name)
{
    auto* object = owner->findChild<T*>(QLatin1String(name));
    if (!object)
        qFatal("%s has no %s", ownerName, name);
    return object;
}

// A window's controls found by their object names; the test stops where one is missing.
struct TNamedControls {
    TNamedControls(QWidget* form, const char* what) : Form(form), What(what) { }

    template <class T>
    T* Get(const char* name) const
    {
        return Child<T>(Form, What, name);
    }

    QWidget* Form;
    const char* What; // the window, as the message names it
};

// The main window's controls and menu items.
struct TControls : TNamedControls {
    explicit TControls(QWidget* form) : TNamedControls(form, "the main window") { }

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
inline std::unique_ptr<TMainForm> ShowForm(const QString& settingsFile, const std::optional<QStringList>& readerFolders)
{
    auto form = std::make_unique<TMainForm>(nullptr, settingsFile, readerFolders);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the main window did not become active");
    return form;
}

// Without the movie library by default, as where it cannot be loaded: the rules then meet any
// file without a question.
inline std::unique_ptr<TMainForm> ShowForm(const QString& settingsFile, bool inspect = false)
{
    return ShowForm(settingsFile, inspect ? std::nullopt : std::optional<QStringList>(QStringList()));
}

// What the window tests share: a temporary folder, and for each test a main window on a
// settings file of its own there, shown and active, with its controls.
class TFormFixture {
protected:
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TControls> ui;

    QString SettingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }

    void OpenForm(bool inspect = false)
    {
        OpenForm(inspect ? std::nullopt : std::optional<QStringList>(QStringList()));
    }
    void OpenForm(const std::optional<QStringList>& readerFolders)
    {
        DialogSeam::Clear();
        form = ShowForm(SettingsFile(), readerFolders);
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
    explicit TSitesDialog(QWidget* dialog) : TNamedControls(dialog, "the site dialog") { }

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
    void ClickRow(int row) const
    {
        QTreeWidgetItem* item = List->topLevelItem(row);
        List->scrollToItem(item);
        ClickOn(List->viewport(), Qt::LeftButton, List->visualItemRect(item).center());
    }
    // 追加 with the folder chooser answered, then the address typed where the focus went.
    void AddSite(const QString& folder, const QString& address) const
    {
        DialogSeam::QueueAnswer(folder);
        ClickOn(Add);
        if (!address.isEmpty())
            TypeKeys(Form, address);
    }
};

// Opens 設定 → サイト... with the mouse and hands the dialog to body, which closes it as a user
// does (a dialog left open is cancelled, so that a failed check does not keep the test waiting).
inline void WithSitesDialog(QMainWindow* form, const std::function<void(const TSitesDialog&)>& body)
{
    bool done = false;
    OnNextModal(form, [&](QWidget* modal) {
        const auto close = qScopeGuard([&] {
            if (modal->isVisible())
                qobject_cast<QDialog*>(modal)->reject();
            done = true;
        });
        QCOMPARE(modal->objectName(), QStringLiteral("SitesForm"));
        body(TSitesDialog(modal));
    });
    ChooseMenu(form, {QStringLiteral("設定"), QStringLiteral("サイト...")});
    QTRY_VERIFY(done);
}

// Adds the sites, folder and address each, through the dialog, and presses OK.
inline void AddSites(QMainWindow* form, const QList<std::pair<QString, QString>>& sites)
{
    WithSitesDialog(form, [&](const TSitesDialog& dialog) {
        for (const auto& [folder, address] : sites)
            dialog.AddSite(folder, address);
        ClickOn(dialog.Ok);
        QVERIFY(!dialog.Form->isVisible());
    });
}

// Shows the page with a click on its tab.
inline void ShowPage(const TControls& ui, QWidget* page)
{
    QTabBar* tabs = ui.pgc_page->tabBar();
    ClickOn(tabs, Qt::LeftButton, tabs->tabRect(ui.pgc_page->indexOf(page)).center());
}

// Presses the make button with the mouse; the dialogs it showed.
inline QList<DialogSeam::Record> Make(const TControls& ui)
{
    DialogSeam::TakeRecords();
    ClickOn(ui.bbtn_make);
    return DialogSeam::TakeRecords();
}

// Chooses a file with a page's open button (its dialog answered with path); the dialogs shown.
inline QList<DialogSeam::Record> Choose(QPushButton* button, const QString& path)
{
    DialogSeam::TakeRecords();
    DialogSeam::QueueAnswer(path);
    ClickOn(button);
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
inline QString MeasuredSize(const TControls& ui, const QString& folder)
{
    QDir().mkpath(folder);
    for (QLineEdit* edit : {ui.edt_html, ui.edt_ezmovie, ui.edt_html_direct})
        edit->setText(QDir::toNativeSeparators(folder + QLatin1Char('/')));
    QGuiApplication::clipboard()->clear();
    Make(ui);
    return TagSize();
}

} // namespace verandel::test
