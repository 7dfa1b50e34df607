/*
 * Runs the main form against a settings file on disk and checks both directions: what the form
 * shows after reading a file, and which bytes it leaves behind. The usual path is to prepare the
 * file, start a form, work its controls, destroy the form and then read the file, because the form
 * saves as it goes away. A second form on the same path shows what survived. The cases share one
 * temporary folder and three file paths, which init() clears before each case. Message boxes are
 * collected by DialogSeam, and taking its records empties them, so earlier ones must be taken
 * before a step whose boxes are counted.
 */
#include "tests/support/AppTestSupport.h"

#include <QComboBox>
#include <QScreen>
#include <QStandardPaths>

#include "components/SaveProp.h"
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "platform/widgets/MenuItem.h"
#ifdef Q_OS_UNIX
#include "tests/support/PipeRelease.h"
#endif

using namespace verandel;
using namespace verandel::test;

namespace {
// Lists the section headers in file order, repeats included, so that a comparison also checks the
// order. Splitting at "\n" leaves the "\r" on each line, and trimmed() removes it: "[dirs]\r"
// becomes "[dirs]".
QList<QByteArray> SectionsOf(const QByteArray& Text)
{
    QList<QByteArray> sections;
    for (const QByteArray& line : Text.split('\n'))
        if (line.startsWith('['))
            sections << line.trimmed();
    return sections;
}
} // namespace

// The folder lives as long as the test object, so subfolders made by one case are still there in
// the next; the settings files are removed in between.
class TestUnit1Settings : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Set anew by init() to the same path in the temporary folder; a case that needs another
    // content writes it before start().
    QString ini;
    // Where the program keeps its settings when no file is named: beside it, named like it.
    QString beside;
    QString own; // the program's own file when none lies beside it

    // The caller owns the form. Letting the pointer go ends the session and writes the settings,
    // which is why many cases keep the form in an inner block.
    std::unique_ptr<TMainForm> start(const QString& File) { return ShowForm(File); }
    std::unique_ptr<TMainForm> start() { return start(ini); }
    // The empty name stands for "no file named": the program then picks between `beside` and `own`
    // by itself.
    std::unique_ptr<TMainForm> startBesideTheProgram() { return start(QString()); }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        // completeBaseName() drops just the last suffix, so a program "a.b.exe" has its settings
        // in "a.b.ini".
        beside = exe.absolutePath() + QStringLiteral("/") + exe.completeBaseName() + QStringLiteral(".ini");
        // Must come before ChooseIniFile(): `own` is the choice made when nothing lies beside the
        // program, and a file left there by an interrupted run would change the answer.
        QFile::remove(beside);
        own =
            ChooseIniFile(exe.absoluteFilePath(), QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    }

    void init()
    {
        // Several cases compare the exact number of dialogs, so records of the case before must
        // not be counted.
        DialogSeam::Clear();
        ini = dir.filePath(QStringLiteral("verandel.ini"));
        QFile::remove(ini);
        QFile::remove(beside);
        QFile::remove(own);
    }

    // This file lies beside the test program, outside the temporary folder, so it does not go away
    // with that folder.
    void cleanupTestCase() { QFile::remove(beside); }

    void firstStartUsesDefaults()
    {
        auto form = start();
        QVERIFY(TControls(form.get()).edt_html->text().isEmpty());
        QVERIFY(TControls(form.get()).edt_ezmovie->text().isEmpty());
        QVERIFY(TControls(form.get()).HisCount10->isChecked());
        QVERIFY(TControls(form.get()).MI_LowerCase->isChecked());
        QVERIFY(!TControls(form.get()).MI_AlwaysTop->isChecked());
        QCOMPARE(TControls(form.get()).filename_history->count(), 0);
        // The centre of a rectangle is halved in whole pixels for the window and for the screen,
        // hence a tolerance of 2 instead of equality.
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY(qAbs(form->frameGeometry().center().x() - screen.center().x()) <= 2);
        // The file is written as the form goes away, so this has to happen before ReadFile().
        form.reset();
        const QByteArray text = ReadFile(ini);
        // The comparison is exact: the empty history lists get no section of their own, and a
        // section added or moved in the saved file fails here.
        QCOMPARE(
            SectionsOf(text),
            (QList<QByteArray>{"[dirs]", "[History]", "[AlwaysTop]", "[LowerCase]", "[link]", "[WindowPlacement]"}));
        QVERIFY(text.contains("html_dir=\r\n"));
        QVERIFY(text.contains("Count=10\r\n"));
        QVERIFY(text.contains("MainFormState=0\r\n"));
        QVERIFY(text.contains("[link]\r\nKind=0\r\n"));
        QVERIFY(DialogSeam::TakeRecords().isEmpty());
    }

    void runThenRestart()
    {
        {
            // The block ends the first session, so the file is complete when it is read below and
            // the second form starts from it.
            auto form = start();
            // Just this field is set, yet after the restart edt_html_direct holds the folder too:
            // both are filled from html_dir.
            TControls(form.get()).edt_html->setText(QStringLiteral("/srv/www/"));
            TControls(form.get()).edt_ezmovie->setText(QStringLiteral("/srv/www/movie/"));
            TControls(form.get()).HisCount5->trigger();
            TControls(form.get()).MI_AlwaysTop->trigger();
            TControls(form.get()).MI_LowerCase->trigger();
            // "b" before "a" shows that the entries keep their order and are not sorted.
            TControls(form.get()).filename_history->addItems({QStringLiteral("b.amc"), QStringLiteral("a.amc")});
            // Values that a careless reader of the file would spoil: "Items0=x=y" has to be split
            // at its first "=", and the leading blanks of "  lead" have to survive.
            TControls(form.get()).dltitle_history->addItems({QStringLiteral("x=y"), QStringLiteral("  lead")});
            TControls(form.get()).standby_history->addItems({QStringLiteral("スタンバイ")});
            form->move(40, 30);
        }
        const QByteArray text = ReadFile(ini);
        QVERIFY(text.contains("[dltitle_history]\r\nItems0=x=y\r\nItems1=  lead\r\n"));
        QVERIFY(text.contains("[AlwaysTop]\r\nChecked=1\r\n"));
        // Equal counts mean that no line ends in a bare "\n".
        QCOMPARE(text.count("\r\n"), text.count('\n'));

        auto form = start();
        QCOMPARE(TControls(form.get()).edt_html->text(), QStringLiteral("/srv/www/"));
        QCOMPARE(TControls(form.get()).edt_html_direct->text(), QStringLiteral("/srv/www/"));
        QCOMPARE(TControls(form.get()).edt_ezmovie->text(), QStringLiteral("/srv/www/movie/"));
        QCOMPARE(TControls(form.get()).MI_HisCount->Tag(), 5);
        QVERIFY(TControls(form.get()).HisCount5->isChecked() && !TControls(form.get()).HisCount10->isChecked());
        QVERIFY(TControls(form.get()).MI_AlwaysTop->isChecked());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!TControls(form.get()).MI_LowerCase->isChecked());
        QCOMPARE(Items(TControls(form.get()).filename_history), (QStringList{"b.amc", "a.amc"}));
        QCOMPARE(Items(TControls(form.get()).dltitle_history), (QStringList{"x=y", "  lead"}));
        QCOMPARE(Items(TControls(form.get()).standby_history), QStringList{QStringLiteral("スタンバイ")});
        // Loading selects no entry.
        QVERIFY(TControls(form.get()).filename_history->currentText().isEmpty());
        QCOMPARE(form->pos(), QPoint(40, 30));
    }

    // Folders written into the file by hand without their final separator: the copy goes into
    // the movie folder, not beside it under the folder's name joined to the movie's.
    void handWrittenFoldersGainTheirSeparator()
    {
        const QString site = QDir::toNativeSeparators(dir.filePath(QStringLiteral("hand")));
        const QString page = site + QDir::separator() + QStringLiteral("p");
        const QString movies = site + QDir::separator() + QStringLiteral("m");
        QVERIFY(QDir().mkpath(page) && QDir().mkpath(movies));
        // Both folders are passed to one arg() call, which replaces in a single pass; chained
        // calls would also replace a "%2" that happened to stand in the first path.
        WriteFile(ini, QStringLiteral("[dirs]\r\nhtml_dir=%1\r\nmovie_dir=%2\r\n").arg(page, movies).toUtf8());
        // The size of 1234 bytes is what identifies the copy in the movie folder afterwards.
        const QString source =
            WriteFile(site + QDir::separator() + QStringLiteral("Clip01.amc"), QByteArray(1234, 'x'));
        {
            auto form = start();
            TControls ui(form.get());
            QCOMPARE(ui.edt_html->text(), page + QDir::separator());
            QCOMPARE(ui.edt_html_direct->text(), page + QDir::separator());
            QCOMPARE(ui.edt_ezmovie->text(), movies + QDir::separator());
            ShowPage(ui, ui.TS_copy);
            // The chosen file is "Clip01.amc" and the copy is expected as "clip01.amc", because
            // lower case is ticked when the file says nothing about it.
            Choose(ui.bbtn_fileopen, source);
            Make(ui);
            // From hand/p/ to hand/m/clip01.amc the link goes up one folder: "../m/clip01.amc".
            QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<object data=../m/clip01.amc ")));
        }
        QCOMPARE(QFileInfo(movies + QDir::separator() + QStringLiteral("clip01.amc")).size(), qint64(1234));
        // Without the added separator, folder "m" and name "clip01.amc" would join to
        // "mclip01.amc" in the folder above.
        QVERIFY(!QFileInfo::exists(site + QDir::separator() + QStringLiteral("mclip01.amc")));
        QVERIFY(ReadFile(ini).contains(QStringLiteral("movie_dir=%1%2\r\n").arg(movies, QDir::separator()).toUtf8()));
    }

    // The example file beside the program comes back byte for byte, but for the window's
    // right and bottom edges: the window keeps its fixed size.
    // The file's whole format, as tests/fixtures/expected-settings.ini holds it: sections, keys,
    // their order and their values. A renamed widget or key must fail here.
    void savedFileFormat()
    {
        // Filled while the form still exists and used after it is gone, when the saved edges are
        // compared with it.
        QRect placed;
        const QStringList sites = {dir.filePath(QStringLiteral("www")), dir.filePath(QStringLiteral("shop"))};
        for (const QString& site : sites)
            QVERIFY(QDir().mkpath(site));
        // Sites go into the file when the site dialog's OK is pressed, behind what a first run wrote.
        start().reset();
        {
            auto form = start();
            TControls ui(form.get());
            ui.edt_html->setText(QStringLiteral("/srv/www/"));
            ui.edt_ezmovie->setText(QStringLiteral("/srv/www/movie/"));
            ui.HisCount5->trigger();
            ui.MI_LowerCase->trigger();
            ui.filename_history->addItems({QStringLiteral("clip02.amc"), QStringLiteral("clip01.amc")});
            ui.dltitle_history->addItems({QStringLiteral("二本目"), QStringLiteral("一本目")});
            ui.standby_history->addItems({QStringLiteral("見てね")});
            ui.LinkKind1->trigger();
            // One site has an address and the other has none, so saving covers both.
            AddSites(form.get(), {{sites[0], QStringLiteral("https://example.jp/~user/")}, {sites[1], QString()}});
            form->move(40, 30);
            // The frame's place, as the window system keeps it.
            placed = form->frameGeometry();
        }
        QString expected = QString::fromUtf8(ReadFile(QStringLiteral(VERANDEL_FIXTURES "/expected-settings.ini")));
        QVERIFY(!expected.isEmpty());
        // Right and Bottom are position plus size, not QRect::right() and bottom(), which are one
        // less: left 40 and width 464 give 504, where right() would say 503.
        expected.replace(QStringLiteral("${Left}"), QString::number(placed.left()))
            .replace(QStringLiteral("${Top}"), QString::number(placed.top()))
            .replace(QStringLiteral("${Right}"), QString::number(placed.left() + placed.width()))
            .replace(QStringLiteral("${Bottom}"), QString::number(placed.top() + placed.height()))
            .replace(QStringLiteral("${Site0}"), Native(sites[0] + QLatin1Char('/')))
            .replace(QStringLiteral("${Site1}"), Native(sites[1] + QLatin1Char('/')));
        // In the system's code page: CP932 on Windows, UTF-8 elsewhere.
        QCOMPARE(QString::fromLocal8Bit(ReadFile(ini)), expected);
    }

    void exampleFileRoundTrip()
    {
        const QByteArray example =
            "[dirs]\r\nhtml_dir=C:\\www\\\r\nmovie_dir=C:\\www\\movie\\\r\n\r\n"
            "[History]\r\nCount=10\r\n\r\n[AlwaysTop]\r\nChecked=0\r\n\r\n[LowerCase]\r\nChecked=1\r\n\r\n"
            "[WindowPlacement]\r\nMainFormLeft=280\r\nMainFormTop=110\r\nMainFormRight=744\r\nMainFormBottom=640\r\n"
            "MainFormState=0\r\n\r\n"
            "[filename_history]\r\nItems0=clip02.amc\r\nItems1=clip01.amc\r\n\r\n"
            "[dltitle_history]\r\nItems0=Second clip\r\nItems1=First clip\r\n\r\n"
            "[standby_history]\r\nItems0=Second clip\r\nItems1=First clip\r\n\r\n";
        // Written beside the program and opened without a name, so this case also checks that such
        // a file is found and saved back in place.
        WriteFile(beside, example);
        QSize size;
        {
            auto form = startBesideTheProgram();
            QCOMPARE(TControls(form.get()).edt_html->text(), QStringLiteral("C:\\www\\"));
            QCOMPARE(Items(TControls(form.get()).filename_history), (QStringList{"clip02.amc", "clip01.amc"}));
            QCOMPARE(Items(TControls(form.get()).standby_history), (QStringList{"Second clip", "First clip"}));
            QVERIFY(TControls(form.get()).HisCount10->isChecked());
            QCOMPARE(form->frameGeometry().topLeft(), QPoint(280, 110));
            // Taken while the form exists; the expected edges below are computed from it.
            size = form->frameGeometry().size();
        }
        // A file of an earlier version keeps its bytes; the kind of link is added at its end.
        QByteArray expected = example + "[link]\r\nKind=0\r\n\r\n";
        // The example's edges describe a window of 464 by 530 (744 - 280, 640 - 110). The saved
        // ones keep the corner and use the real frame: a width of 470 would give 280 + 470 = 750.
        expected.replace("MainFormRight=744", "MainFormRight=" + QByteArray::number(280 + size.width()));
        expected.replace("MainFormBottom=640", "MainFormBottom=" + QByteArray::number(110 + size.height()));
        QCOMPARE(ReadFile(beside), expected);
    }

    // Folders and history entries are written in the system's code page (932 on a Japanese
    // Windows) and read back whole, "\" bytes inside double-byte characters included.
    void systemCodePage()
    {
        const QString html = QStringLiteral("C:\\ホームページ\\ソフト表\\");
        const QString title = QStringLiteral("表示テスト");
#ifdef Q_OS_WIN
        // The bytes below are CP932, so on Windows this case needs that system code page and stops
        // here under another one.
        QCOMPARE(GetACP(), UINT(932));
        // "\x83\\" and "\x95\\" are one character each, with 5C as second byte; the last "\\" is
        // the folder's real separator. Code that searched the bytes for "\" would cut the
        // characters in two.
        const QByteArray htmlBytes = "C:\\\x83z\x81[\x83\x80\x83y\x81[\x83W\\\x83\\\x83t\x83g\x95\\\\";
        // The literal is split because a hex escape takes in every hex digit that follows: "\x83e"
        // would be read as one escape, not as the byte 83 and the letter "e".
        const QByteArray titleBytes = "\x95\\\x8e\xa6\x83"
                                      "e\x83X\x83g";
#else
        const QByteArray htmlBytes = html.toUtf8();
        const QByteArray titleBytes = title.toUtf8();
#endif
        {
            // The first form has to be gone before `own` is read; the second one then reads the
            // same bytes back.
            auto form = startBesideTheProgram();
            TControls(form.get()).edt_html->setText(html);
            TControls(form.get()).dltitle_history->addItem(title);
        }
        // A new file: beside the program on Windows, in the user's folder elsewhere.
        const QByteArray text = ReadFile(own);
        QVERIFY2(text.startsWith("[dirs]\r\nhtml_dir=" + htmlBytes + "\r\n"), text.constData());
        QVERIFY2(text.contains("[dltitle_history]\r\nItems0=" + titleBytes + "\r\n"), text.constData());
        auto form = startBesideTheProgram();
        QCOMPARE(TControls(form.get()).edt_html->text(), html);
        QCOMPARE(TControls(form.get()).edt_html_direct->text(), html);
        QCOMPARE(Items(TControls(form.get()).dltitle_history), QStringList{title});
    }

    void loweredLimitHolds()
    {
        // The sections follow each other without a blank line, which the reader has to accept.
        QByteArray file = "[History]\r\nCount=5\r\n[filename_history]\r\n";
        // Eight entries against a limit of 5: f0 to f4 are loaded, and f5 to f7 are dropped from
        // the end.
        for (int i = 0; i < 8; ++i)
            file += "Items" + QByteArray::number(i) + "=f" + QByteArray::number(i) + "\r\n";
        // The empty value and the line without "=" give no entry, while "Other=kept" does: an
        // entry counts by its value, whatever its key is called.
        file += "[standby_history]\r\nItems0=\r\nKeyless\r\nOther=kept\r\n";
        WriteFile(ini, file);
        {
            auto form = start();
            QCOMPARE(Items(TControls(form.get()).filename_history), (QStringList{"f0", "f1", "f2", "f3", "f4"}));
            QCOMPARE(Items(TControls(form.get()).standby_history), QStringList{"kept"});
            // The limit drops to 0 after five entries were loaded, so the save has to apply the
            // new limit and not write the lists as they were read.
            TControls(form.get()).HisCount0->trigger();
        }
        auto form = start();
        QCOMPARE(TControls(form.get()).MI_HisCount->Tag(), 0);
        QCOMPARE(TControls(form.get()).filename_history->count(), 0);
        QVERIFY(!ReadFile(ini).contains("Items"));
    }

    // A count the menu cannot have written keeps the lists as loaded: no start loses them.
    void brokenCountKeepsTheLists_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<int>("kept");
        // The blank makes this an unreadable count, not 10: all twelve entries stay.
        QTest::newRow("trailing blank") << QByteArray("10 ") << 12;
        QTest::newRow("word") << QByteArray("ten") << 12;
        QTest::newRow("not a menu value") << QByteArray("7") << 12;
        // The control row: a count the menu does offer trims the lists to five.
        QTest::newRow("menu value") << QByteArray("5") << 5;
    }
    void brokenCountKeepsTheLists()
    {
        QFETCH(QByteArray, count);
        QFETCH(int, kept);
        QByteArray file = "[History]\r\nCount=" + count + "\r\n";
        QStringList entries;
        for (const char* section : {"filename_history", "dltitle_history", "standby_history"}) {
            file += QByteArray("[") + section + "]\r\n";
            // Twelve entries are more than the default of 10, so a silent fall back to the default
            // would lose two and be noticed.
            for (int i = 0; i < 12; ++i)
                file += "Items" + QByteArray::number(i) + "=e" + QByteArray::number(i) + "\r\n";
        }
        for (int i = 0; i < kept; ++i)
            entries << QStringLiteral("e%1").arg(i);
        WriteFile(ini, file);
        // One whole session, load and save, runs first; the second start shows what that save
        // left, so a loss on either side is caught.
        start().reset();
        auto form = start();
        for (const char* name : {"filename_history", "dltitle_history", "standby_history"})
            QCOMPARE(Items(form->findChild<QComboBox*>(QLatin1String(name))), entries);
        // The odd count itself is written back unchanged, the blank of "10 " included.
        QVERIFY(ReadFile(ini).contains("[History]\r\nCount=" + count + "\r\n"));
    }

    void unknownCountTicksNothing()
    {
        // Section and key names are written here in other letter case than the program uses, and
        // still have to be found.
        WriteFile(ini, "[history]\r\ncount=7\r\n[DIRS]\r\nHTML_DIR=/x/\r\n");
        auto form = start();
        // The tag holds the number from the file, although no menu item stands for it and the tick
        // stays on the default item.
        QCOMPARE(TControls(form.get()).MI_HisCount->Tag(), 7);
        QVERIFY(TControls(form.get()).HisCount10->isChecked());
        QCOMPARE(TControls(form.get()).edt_html->text(), QStringLiteral("/x/"));
    }

    void placementStates()
    {
        WriteFile(ini,
                  "[WindowPlacement]\r\nMainFormLeft=10\r\nMainFormTop=20\r\nMainFormRight=500\r\n"
                  "MainFormBottom=560\r\nMainFormState=2\r\n");
        {
            auto form = start();
            // State 2 in the file stands for a maximized window; the other cases use 0 for a
            // normal one.
            QVERIFY(form->windowState() & Qt::WindowMaximized);
        }
        // One key missing: the window stays centred.
        WriteFile(ini,
                  "[WindowPlacement]\r\nMainFormLeft=10\r\nMainFormTop=20\r\nMainFormRight=500\r\nMainFormState=0\r\n");
        // The missing key is MainFormBottom. The four edges count together, so the Left and Top
        // that are present are not applied alone.
        auto form = start();
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY(qAbs(form->frameGeometry().center().x() - screen.center().x()) <= 2);
    }

    void placementOffTheScreen_data()
    {
        QTest::addColumn<QByteArray>("rectangle"); // Left, Top, Right, Bottom
        // This rectangle covers the screen, but a window of fixed size put at its left edge would
        // lie far outside, so an overlap test on the rectangle is not enough.
        QTest::newRow("sliver of the screen") << QByteArray("-1000000,110,1000000,640");
        // The lower part, down to 230, would be visible, but the title bar at -300 could not be
        // reached to drag the window back.
        QTest::newRow("title bar above the screen") << QByteArray("280,-300,744,230");
        // Right minus Left is 4294967295 here, more than a 32-bit int holds, so the check of the
        // position must not overflow on it.
        QTest::newRow("ends of int") << QByteArray("-2147483648,-2147483648,2147483647,2147483647");
    }
    void placementOffTheScreen()
    {
        QFETCH(QByteArray, rectangle);
        const QList<QByteArray> v = rectangle.split(',');
        WriteFile(ini,
                  "[WindowPlacement]\r\nMainFormLeft=" + v[0] + "\r\nMainFormTop=" + v[1] + "\r\nMainFormRight=" + v[2]
                      + "\r\nMainFormBottom=" + v[3] + "\r\nMainFormState=0\r\n");
        auto form = start();
        const QRect screen = form->screen()->availableGeometry();
        // Falling back means centred in both directions, not moved to the nearest edge.
        QVERIFY2(qAbs(form->frameGeometry().center().x() - screen.center().x()) <= 2,
                 qPrintable(QString::number(form->x())));
        QVERIFY2(qAbs(form->frameGeometry().center().y() - screen.center().y()) <= 2,
                 qPrintable(QString::number(form->y())));
    }

    // A file written on Windows holds CP932: its Japanese text is read as such and written
    // back as text in the system's code page; what reads as nothing is kept byte for byte.
    void windowsTextReadAndKept()
    {
        const QByteArray folder = "C:\\\x83\x5C\x83\x74\x83\x67\\"; // C:\ソフト\ in CP932
        // Ends in a CP932 lead byte without its second byte, so the value cannot be converted to
        // text and back without loss.
        const QByteArray odd = "odd\x80\xFF\x83";
        WriteFile(ini,
                  "[dirs]\r\nhtml_dir=" + folder
                      + "\r\n"
                        "[dltitle_history]\r\nItems0=\x93\xae\x89\xe6\r\nItems1="
                      + odd
                      + "\r\n"
                        "[\x97\x9a\x97\xf0]\r\n\x8d\x80\x96\xda=\x92\x6c\r\n");
        {
            auto form = start();
            QCOMPARE(TControls(form.get()).edt_html->text(), QStringLiteral("C:\\ソフト\\"));
            QCOMPARE(TControls(form.get()).edt_html_direct->text(), QStringLiteral("C:\\ソフト\\"));
            QCOMPARE(Items(TControls(form.get()).dltitle_history).value(0), QStringLiteral("動画"));
            // The entry that cannot be read still takes its place in the list; its displayed text
            // is left unchecked.
            QCOMPARE(TControls(form.get()).dltitle_history->count(), 2);
        }
        const QByteArray saved = ReadFile(ini);
        // Written in the system's code page.
        QVERIFY2(saved.contains("html_dir=" + QStringLiteral("C:\\ソフト\\").toLocal8Bit() + "\r\n"),
                 saved.constData());
        // Items0 is converted and written in the system's code page while Items1 keeps its
        // original bytes, so outside Windows one section can hold both encodings.
        QVERIFY(saved.contains("[dltitle_history]\r\nItems0=" + QStringLiteral("動画").toLocal8Bit()
                               + "\r\nItems1=" + odd + "\r\n"));
        // A section of someone else's stays as it was.
        QVERIFY(saved.contains("[\x97\x9a\x97\xf0]\r\n\x8d\x80\x96\xda=\x92\x6c\r\n"));
        QVERIFY(!saved.contains("\xEF\xBF\xBD")); // no substitute character anywhere
    }

    // What a line edit cannot show whole stays in the file as it was.
    void overlongValuesLeftAsTheyWere()
    {
        // A QLineEdit takes 32767 characters by default, so 40000 are more than the field can
        // hold.
        const QByteArray folder = "/srv/" + QByteArray(40000, 'f') + "/";
        const QByteArray title = QByteArray(40000, 't');
        const QByteArray file = "[dirs]\r\nhtml_dir=" + folder
            + "\r\nmovie_dir=/m/\r\n\r\n"
              "[dltitle_history]\r\nItems0="
            + title + "\r\nItems1=short\r\n\r\n";
        WriteFile(ini, file);
        {
            auto form = start();
            // The key presses below go to the focused widget, and without an active window there
            // may be none.
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            // Choosing the long entry from the list shows it whole, without a word.
            TControls(form.get()).dltitle_history->setFocus();
            QComboBox* box = TControls(form.get()).dltitle_history;
            // The combo box is editable, so the focus may be reported for the box or for the line
            // edit inside it.
            QVERIFY(QTest::qWaitFor(
                [&] { return QApplication::focusWidget() == box || QApplication::focusWidget() == box->lineEdit(); }));
            // No entry is selected after loading, so the first Down reaches entry 0, the long one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QCOMPARE(box->currentText().size(), title.size());
            // Leaving the box is the moment when its text could be taken into the list; a
            // shortened text would appear there as an additional or changed entry.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCoreApplication::processEvents();
            QCOMPARE(Items(box), (QStringList{QString::fromLatin1(title), "short"}));
            QVERIFY(DialogSeam::TakeRecords().isEmpty());
        }
        const QByteArray saved = ReadFile(ini);
        QVERIFY(saved.contains("html_dir=" + folder + "\r\n"));
        QVERIFY(saved.contains("[dltitle_history]\r\nItems0=" + title + "\r\nItems1=short\r\n"));
    }

    // A named pipe in the settings file's place: the start neither waits nor reads it, and
    // the save fails with its error instead of replacing it.
    void settingsFileIsAPipe()
    {
#ifndef Q_OS_UNIX
        QSKIP("named pipes are POSIX");
#else
        // mkfifo() fails if the name exists, which init() rules out by removing the file first.
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        // Declared before the first form so that it covers the start and the save; Released() is
        // asked after both.
        TPipeRelease release(ini);
        {
            auto form = start();
            QVERIFY(TControls(form.get()).HisCount10->isChecked());
            QVERIFY(TControls(form.get()).edt_html->text().isEmpty());
            // Takes the error of the start, so that the record found after the block can come from
            // the save alone.
            const auto records = DialogSeam::TakeRecords();
            QCOMPARE(records.size(), 1);
            QCOMPARE(records[0].Type, int(mtError));
            QVERIFY2(records[0].Text.contains(ini), qPrintable(records[0].Text));
            TControls(form.get()).edt_html->setText(QStringLiteral("/www/"));
        }
        QVERIFY(!release.Released());
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Type, int(mtError));
        QVERIFY2(records[0].Text.contains(ini), qPrintable(records[0].Text));
        // lstat() examines the name itself without following a link, so anything put in the pipe's
        // place would show.
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(ini).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QFile::remove(ini);
#endif
    }

    // A save that cannot be written is reported; the old file stays whole and is read next time.
    void failedSaveKeepsTheOldFile()
    {
        {
            auto form = start();
            TControls(form.get()).edt_html->setText(QStringLiteral("/old/"));
        }
        const QByteArray old = ReadFile(ini);
        // A whole file is well over the 64 bytes allowed below, so a shortened one could not pass
        // for it.
        QVERIFY(old.size() > 100);
        {
            auto form = start();
            TControls(form.get()).edt_html->setText(QStringLiteral("/new/"));
            // Each entry has 51 or 52 characters, so even ten of them are far beyond the 64 bytes
            // that can be written.
            for (int i = 0; i < 20; ++i)
                TControls(form.get()).dltitle_history->addItem(QString(50, QLatin1Char('t')) + QString::number(i));
            // Empties the records, so that the one expected later belongs to the failed save.
            DialogSeam::TakeRecords();
#ifdef Q_OS_WIN
            // Another program reads the file and shares only reading: the new one cannot take its name.
            const HANDLE held = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(ini).utf16()),
                                            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            QVERIFY(held != INVALID_HANDLE_VALUE);
            // The save runs here, while the handle is still open; closing it earlier would let the
            // save succeed.
            form.reset();
            CloseHandle(held);
#else
            struct rlimit saved { };
            getrlimit(RLIMIT_FSIZE, &saved);
            // Writing past the limit raises SIGXFSZ, which by default ends the process; ignored,
            // the write fails with an error that the program can report.
            auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            // Just the soft limit is lowered. The hard one stays, so an unprivileged process may
            // raise the soft limit again.
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
            form.reset();
            // The limit holds for the whole process, so it is lifted straight after the save,
            // before other files are written, and the signal handler follows once no write can hit
            // the limit.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
#endif
        }
        const auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Type, int(mtError));
        QCOMPARE(records[0].Caption, QStringLiteral("Verandel"));
        QVERIFY(records[0].Text.contains(QStringLiteral("verandel.ini")));
        QCOMPARE(ReadFile(ini), old);
        // No half-written file may stay behind. QDir::Files leaves out the subfolders that other
        // cases made in the same place.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("verandel.ini")});
        auto form = start();
        QCOMPARE(TControls(form.get()).edt_html->text(), QStringLiteral("/old/"));
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included below,
// after the class.
QTEST_MAIN(TestUnit1Settings)
#include "tst_Unit1Settings.moc"
