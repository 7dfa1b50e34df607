/*
 * Drives the main window through its own buttons, menus and fields and checks what comes out: the
 * tag in the memo and on the clipboard, the copied movie, the focus and the dialogs shown. One
 * site folder is laid out for the whole run, while the form is opened and closed around every case
 * and data row. Typical cases fill the copy page, change an input, call Make and examine the
 * records it returns. An answer for a dialog has to be queued in DialogSeam before the click that
 * opens it.
 */
#include "tests/support/AppTestSupport.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/RadioGroup.h"
#include "tag/LinkPath.h"
#include "tests/support/NextModal.h"

#include <algorithm>

using namespace verandel;
using namespace verandel::test;

namespace {
// Compared whole, character for character, with the box text in ruleShownInTheWindow. SizeUnknown
// is just the first line of its message there; a line break and the reason with the path follow.
const QString SourceMissing = QStringLiteral("コピー元ファイルを選択してください");
const QString CopyNameMissing = QStringLiteral("コピー後のファイル名を入力・選択してください");
const QString MovieFileMissing = QStringLiteral("ezMovieファイルを選択してください");
const QString StandbyMissing = QStringLiteral("ダウンロードリンクに表示されるメッセージを入力・選択してください");
const QString StreamTooLarge = QStringLiteral("ショートストリーミングでは140kより大きいファイルは設定できません");
const QString NeitherPictureNorSound = QStringLiteral("「映像=なし」「音声=なし」は同時に選択できません");
const QString SizeUnknown = QStringLiteral("ファイルサイズの取得に失敗しました");
} // namespace

// QObject has to stay the first base, since moc requires that under multiple inheritance. The
// fixture base supplies dir, form and ui, which the cases use by name.
class TestUnit1 : public QObject, protected TFormFixture {
    Q_OBJECT

    // A web site with a page folder and a movie folder, and a source movie outside it.
    QString site, html, movies, source;

    // Turns to the copy page first because the file button sits there, so it can be called from
    // whichever page is showing.
    void takeIn(const QString& Path)
    {
        ShowPage(*ui, ui->TS_copy);
        Choose(ui->bbtn_fileopen, Path);
    }

    // Leaves the copy page ready for a Make that succeeds. The file on disk is Clip01.amc in mixed
    // case, while the cases look for the copy as clip01.amc, since lower-casing is on when the
    // form opens.
    void fillCopyPage(const QByteArray& Movie = QByteArray(1234, 'x'))
    {
        source = WriteFile(dir.filePath(QStringLiteral("src/Clip01.amc")), Movie);
        takeIn(source);
        ui->edt_html->setText(html);
        ui->edt_ezmovie->setText(movies);
        // Drops the record of the open dialog, so that records read later belong to the case
        // itself.
        DialogSeam::TakeRecords();
    }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
        site = Native(dir.filePath(QStringLiteral("site")));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/html")));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/movie")));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("src"))));
        // Both keep a separator at the end: file names are appended to movies directly, and
        // folderChooser expects the fields to hold exactly this form. site has none, so code using
        // it adds its own.
        html = Native(site + QStringLiteral("/html/"));
        movies = Native(site + QStringLiteral("/movie/"));
    }

    void init() { OpenForm(); }

    // Runs after every data row. The movie folder is emptied by removing and remaking it, because
    // initTestCase creates it just once and a leftover clip01.amc would raise an overwrite
    // question in the next case. Files in src stay, so no case may write gone.amc there: the
    // "vanished" row needs it absent.
    void cleanup()
    {
        CloseForm();
        QDir(movies).removeRecursively();
        QDir().mkpath(movies);
    }

    // Pins the state that other cases build on, such as kind 0, sound 0 and lower-casing switched
    // on.
    void startUpState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Verandel"));
        QCOMPARE(form->objectName(), QStringLiteral("MainForm"));
        QCOMPARE(ui->centralwidget->size(), QSize(458, 484));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));
        QCOMPARE(ui->pgc_page->currentWidget(), ui->TS_copy);
        QVERIFY(ui->edt_html->text().isEmpty() && ui->edt_ezmovie->text().isEmpty());
        QVERIFY(ui->HisCount10->isChecked());
        QCOMPARE(ui->MI_HisCount->Tag(), 10);
        QVERIFY(ui->MI_LowerCase->isChecked());
        QVERIFY(!ui->MI_AlwaysTop->isChecked());
        QCOMPARE(ui->rg_type->ItemIndex(), 0);
        QCOMPARE(ui->rg_voice->ItemIndex(), 0);
        // The group holds the chosen kind but is not shown; the two speed buttons set it, see
        // dataKindButtons.
        QVERIFY(ui->rg_type->isHidden());
        QCOMPARE(ui->Close1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QCOMPARE(ui->edt_html->toolTip(),
                 QStringLiteral("このタグを貼り付けるhtmlファイルがある、\nディレクトリを指定してください"));
        QVERIFY(ui->bbtn_fileopen->toolTip().isEmpty());
        QCOMPARE(form->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(form->font().pixelSize(), 12);
        // No input method for the file name, while titles may be typed in Japanese.
        QVERIFY(!ui->filename_history->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(ui->dltitle_history->testAttribute(Qt::WA_InputMethodEnabled));
    }

    // The top-most state changes the window as it is: page, focus and texts stay.
    void alwaysTopKeepsThePage()
    {
        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("pgc_page"));
        auto* directPage = form->findChild<QWidget*>(QStringLiteral("ts_file"));
        auto* standby = form->findChild<QComboBox*>(QStringLiteral("standby_history"));
        // This local is the edit field and hides the member html, the folder path, for the rest of
        // the method.
        auto* html = form->findChild<QLineEdit*>(QStringLiteral("edt_html_direct"));
        ClickOn(pages->tabBar(), Qt::LeftButton, pages->tabBar()->tabRect(1).center());
        QCOMPARE(pages->currentWidget(), directPage);
        html->setText(QStringLiteral("/site/pages/"));
        ClickOn(standby);
        TypeKeys(form.get(), QStringLiteral("kept"));
        // The menu entry is a toggle, so the first pass must switch the flag on and the second
        // must switch it off again.
        for (bool top : {true, false}) {
            ChooseMenu(form.get(), {QStringLiteral("設定"), QStringLiteral("常に前面に表示")});
            QCOMPARE(bool(form->windowFlags() & Qt::WindowStaysOnTopHint), top);
            // The application has a focus widget only while one of its windows is active, and
            // activation arrives with later events. Hence the wait here and the retrying
            // comparison of the focus below.
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QCOMPARE(pages->currentWidget(), directPage);
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(standby));
            QCOMPARE(standby->currentText(), QStringLiteral("kept"));
            QCOMPARE(html->text(), QStringLiteral("/site/pages/"));
        }
    }

    // Widgets are given by object name. An empty "to" marks the one target that is compared by
    // pointer instead: button 0 of the sound group, which is the one chosen when the form opens.
    void enterMovesToNextTabStop_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("copy name skips the html field") << "filename_history"
                                                        << "bbtn_diropenhtml";
        QTest::newRow("html folder button skips the movie field") << "bbtn_diropenhtml"
                                                                  << "bbtn_diropenmovie";
        // The hidden kind is skipped; the speed buttons are a tab stop, at the one that is down.
        QTest::newRow("standby to the speed button that is down") << "standby_history"
                                                                  << "sb_dl";
        QTest::newRow("the speed buttons to the sound chosen") << "sb_dl"
                                                               << "";
        QTest::newRow("memo moves on") << "mem_tag"
                                       << "bbtn_close";
        QTest::newRow("make button to the memo") << "bbtn_make"
                                                 << "mem_tag";
    }
    void enterMovesToNextTabStop()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto* start = form->findChild<QWidget*>(from);
        QVERIFY(start);
        start->setFocus();
        // The focus may land on a child of the start widget instead of the widget itself. Both
        // count, and the key is sent to whichever really has it.
        QCOMPARE(QApplication::focusWidget() == start || start->isAncestorOf(QApplication::focusWidget()), true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        if (to.isEmpty()) {
            // the chosen radio button of the sound group
            QCOMPARE(now, static_cast<QWidget*>(ui->rg_voice->Button(0)));
        } else {
            QCOMPARE(now->objectName(), to);
        }
        // Return may do nothing but move the focus: no line break in the memo and no text in the
        // copy name, whichever row is running.
        QVERIFY(!ui->mem_tag->toPlainText().contains(QLatin1Char('\n')));
        QVERIFY(ui->filename_history->currentText().isEmpty());
    }

    void enterInTheMemoAddsNoLineBreak()
    {
        // The cursor stands at the start after setPlainText, so a Return that got through to the
        // editor would put a line break in front of abc and the comparison would fail.
        ui->mem_tag->setPlainText(QStringLiteral("abc"));
        ui->mem_tag->setFocus();
        QTest::keyClick(ui->mem_tag, Qt::Key_Return);
        QCOMPARE(ui->mem_tag->toPlainText(), QStringLiteral("abc"));
    }

    // The two speed buttons act as an exclusive pair and write their choice to rg_type: sb_dl is 0
    // and sb_ssm is 1.
    void dataKindButtons()
    {
        QTest::mouseClick(ui->sb_ssm, Qt::LeftButton);
        QCOMPARE(ui->rg_type->ItemIndex(), 1);
        QVERIFY(ui->sb_ssm->isChecked() && !ui->sb_dl->isChecked());
        QTest::mouseClick(ui->sb_dl, Qt::LeftButton);
        QCOMPARE(ui->rg_type->ItemIndex(), 0);
        // Clicks the button that is already down. A checkable button on its own would pop up here
        // and leave no kind chosen; the pair has to keep it down and the index at 0.
        QTest::mouseClick(ui->sb_dl, Qt::LeftButton);
        QVERIFY(ui->sb_dl->isChecked() && !ui->sb_ssm->isChecked());
        QCOMPARE(ui->rg_type->ItemIndex(), 0);
    }

    void menuOptions()
    {
        ui->MI_AlwaysTop->trigger();
        QVERIFY(ui->MI_AlwaysTop->isChecked());
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        // QWidget::setWindowFlags hides a window that is showing, so a toggle done that way has to
        // show it again. This catches a form that stays hidden.
        QVERIFY(form->isVisible());
        ui->MI_AlwaysTop->trigger();
        QVERIFY(!ui->MI_AlwaysTop->isChecked());
        QVERIFY(!(form->windowFlags() & Qt::WindowStaysOnTopHint));

        ui->MI_LowerCase->trigger();
        QVERIFY(!ui->MI_LowerCase->isChecked());
        ui->MI_LowerCase->trigger();
        QVERIFY(ui->MI_LowerCase->isChecked());
    }

    // Two rounds show that the dialog can be opened again after it has been destroyed, and that
    // none is left behind as a child of the form.
    void aboutDialogIsBuiltPerShowing()
    {
        for (int i = 0; i < 2; ++i) {
            QPointer<QWidget> shown;
            QString name;
            // The trigger call returns only when the dialog has closed, so the timer must be set
            // before it. It fires inside the dialog's event loop, notes the name while the object
            // still exists and closes it with Return. If no dialog came up, name stays empty and
            // the comparison fails.
            QTimer::singleShot(0, this, [&shown, &name] {
                shown = QApplication::activeModalWidget();
                if (shown) {
                    name = shown->objectName();
                    QTest::keyClick(shown, Qt::Key_Return);
                }
            });
            ui->MI_About->trigger();
            QCOMPARE(name, QStringLiteral("Form2"));
            // QPointer turns null when its object is destroyed; a dialog that was merely hidden
            // would still be found here.
            QVERIFY(shown.isNull());
            QVERIFY(form->findChildren<QDialog*>().isEmpty());
        }
    }

    void closeWays()
    {
        QVERIFY(form->isVisible());
        QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!form->isVisible());
        // Closing hides the form but does not destroy the object, so it can be shown again to try
        // the button.
        form->show();
        QTest::mouseClick(ui->bbtn_close, Qt::LeftButton);
        QVERIFY(!form->isVisible());
    }

    // The rules themselves are the make command's (tested without a window); here, how the
    // window shows a broken one: one box, the focus on the control named, nothing made.
    void ruleShownInTheWindow_data()
    {
        QTest::addColumn<bool>("copyPage");
        QTest::addColumn<QString>("breakWhat");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The column is declared as int, and Qt Test does not accept a value of another type for
        // it. The message type is therefore converted, here and with int(mtError) below.
        const int info = mtInformation;
        QTest::newRow("source missing") << true << "orgfile" << info << SourceMissing << "bbtn_fileopen";
        QTest::newRow("copy name with a backslash")
            << true << "filename:a\\x.amc" << info << CopyNameMissing << "filename_history";
        QTest::newRow("direct movie missing")
            << false << "ezmovie_direct" << info << MovieFileMissing << "bbtn_OpenMVFile";
        QTest::newRow("standby blank") << false << "standby:" << info << StandbyMissing << "standby_history";
        // One byte above the 140000 that the first make in ruleShownInTheWindow gets through with,
        // so the two together fix the limit exactly. No field is at fault by name, hence the make
        // button as the expected focus.
        QTest::newRow("stream too large: the focus stays")
            << true << "stream:140001" << info << StreamTooLarge << "bbtn_make";
        QTest::newRow("neither picture nor sound")
            << true << "nopicnovoice" << info << NeitherPictureNorSound << "rg_voice";
        QTest::newRow("size unknown: an error") << true << "vanished" << int(mtError)
                                                << SizeUnknown + QLatin1Char('\n')
                + QStringLiteral("「%1」というファイルはありません。")
                      .arg(Native(dir.filePath(QStringLiteral("src/gone.amc"))))
                                                << "bbtn_fileopen";
    }
    // Makes twice. The first make proves that the input is valid as a whole; then one thing is
    // broken and the second make must be refused because of it.
    void ruleShownInTheWindow()
    {
        QFETCH(bool, copyPage);
        QFETCH(QString, breakWhat);
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        fillCopyPage(QByteArray(140000, 'x'));
        ui->edt_html_direct->setText(html);
        if (!copyPage) {
            ShowPage(*ui, ui->ts_file);
            Choose(ui->bbtn_OpenMVFile, source);
        }
        ClickOn(ui->sb_ssm);
        // 140000 bytes pass the streaming limit; only the broken input fails.
        QVERIFY(Make(*ui).isEmpty());
        // On the copy page the first make left clip01.amc, which has to go: otherwise the second
        // make could ask about overwriting, and the last check of this method would find the old
        // copy. On the direct page nothing was copied, so remove returns false, which equals
        // copyPage.
        QVERIFY(QFile::remove(movies + QStringLiteral("clip01.amc")) == copyPage);

        // Splits at the first colon: "stream:140001" gives the key stream and the value 140001,
        // and "filename:a\x.amc" gives filename and a\x.amc. Keys without a colon, such as
        // orgfile, have an empty value.
        const QString value = breakWhat.section(QLatin1Char(':'), 1);
        const QString what = breakWhat.section(QLatin1Char(':'), 0, 0);
        if (what == QLatin1String("orgfile"))
            ui->edt_orgfile->clear();
        else if (what == QLatin1String("filename"))
            ui->filename_history->setEditText(value);
        else if (what == QLatin1String("ezmovie_direct"))
            ui->edt_ezmovie_direct->clear();
        else if (what == QLatin1String("standby"))
            ui->standby_history->setEditText(value);
        else if (what == QLatin1String("stream"))
            takeIn(WriteFile(dir.filePath(QStringLiteral("src/big.amc")), QByteArray(value.toInt(), 'b')));
        else if (what == QLatin1String("vanished"))
            takeIn(Native(dir.filePath(QStringLiteral("src/gone.amc"))));
        else if (what == QLatin1String("nopicnovoice")) {
            // Returns to the download kind, then turns off the picture and picks sound button 2.
            // No picture alone is accepted, as makeDirectPage shows with sound 1; it is the pair
            // that breaks the rule.
            ClickOn(ui->sb_dl);
            ClickOn(ui->cbx_nopic);
            ClickOn(ui->rg_voice->Button(2));
        }

        // Marks in the memo and on the clipboard. A refused make must leave both, so they are
        // compared again at the end.
        ui->mem_tag->setPlainText(QStringLiteral("old tag"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const auto records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Caption, type == mtError ? QStringLiteral("エラー") : QStringLiteral("情報"));
        QCOMPARE(records[0].Type, type);
        QCOMPARE(records[0].Text, message);
        // The focus can be on a child without an object name, such as a radio button inside
        // rg_voice. The name of its direct parent is then compared, which is why that row names
        // the group.
        QCOMPARE(QApplication::focusWidget()->objectName().isEmpty()
                     ? QApplication::focusWidget()->parentWidget()->objectName()
                     : QApplication::focusWidget()->objectName(),
                 focus);
        QCOMPARE(ui->mem_tag->toPlainText(), QStringLiteral("old tag"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!QFile::exists(movies + QStringLiteral("clip01.amc")));
    }

    // Follows a movie from the open dialog to the finished tag with the download kind, and pins
    // the complete text of that tag.
    void makeCopyPage()
    {
        const QByteArray movie(123456, 'm');
        fillCopyPage(movie);
        // Lower-casing acts on the path shown as well as on the proposed name: Clip01.amc becomes
        // clip01.amc in both.
        QCOMPARE(ui->edt_orgfile->text(), source.toLower());
        QCOMPARE(ui->filename_history->currentText(), QStringLiteral("clip01.amc"));
        ui->dltitle_history->setEditText(QStringLiteral("サンプル"));
        ui->standby_history->setEditText(QStringLiteral("Sample movie"));

        const auto records = Make(*ui);
        QVERIFY2(records.isEmpty(), qPrintable(records.value(0).Text));
        QCOMPARE(ReadFile(movies + QStringLiteral("clip01.amc")), movie);

        // The link leads from the html folder to the copy, one level up and into movie. The size
        // appears twice: grouped as 123,456 behind the standby text and plain as 123456 in the
        // size parameter.
        const QString expected =
            QStringLiteral("<object data=../movie/clip01.amc type=\"application/x-mpeg\" copyright=\"no\" \r\n"
                           "    standby=\"Sample movie (123,456byte)\">\r\n"
                           "\u3000<param name=\"title\" value=\"サンプル\" valuetype=\"data\" />\r\n"
                           "\u3000<param name=\"size\" value=\"123456\" valuetype=\"data\" />\r\n"
                           "\u3000<param name=\"disposition\" value=\"devdl1q\" valuetype=\"data\" />\r\n"
                           "</object>\r\n\r\n");
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // The clipboard carries CR LF, while toPlainText returns a single line feed for each
        // break, so the expected text is converted before it is compared with the memo.
        QCOMPARE(ui->mem_tag->toPlainText(), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("</object>\r\n\r\n")));
    }

    // On the direct page the movie is used where it lies. The page folder is the site itself, so
    // the link goes straight down as movie/direct.amc, without a step up.
    void makeDirectPage()
    {
        fillCopyPage();
        const QString onSite = WriteFile(movies + QStringLiteral("direct.amc"), QByteArray(1000, 'd'));
        ui->edt_html_direct->setText(Native(site + QStringLiteral("/")));
        ShowPage(*ui, ui->ts_file);
        Choose(ui->bbtn_OpenMVFile, onSite);
        QCOMPARE(ui->edt_ezmovie_direct->text(), onSite);
        ui->sb_ssm->click();
        ui->cbx_nopic->setChecked(true);
        ui->rg_voice->SetItemIndex(1);
        const auto records = Make(*ui);
        QVERIFY2(records.isEmpty(), qPrintable(records.value(0).Text));
        const QString tag = QGuiApplication::clipboard()->text();
        QVERIFY(tag.startsWith(
            QStringLiteral("<object data=movie/direct.amc type=\"application/x-mpeg\" copyright=\"yes\" \r\n")));
        // The standby text was not typed in this case: it comes from the chosen file, direct.amc
        // giving "direct", and its 1000 bytes are written as 1,000.
        QVERIFY(tag.contains(QStringLiteral("standby=\"direct (1,000byte)\"")));
        QVERIFY(tag.contains(QStringLiteral("value=\"devdl2bm\"")));
        // Nothing is copied on the direct page.
        QCOMPARE(QDir(movies).entryList(QDir::Files), QStringList{QStringLiteral("direct.amc")});
    }

#ifdef Q_OS_WIN
    // Folders whose names end in the byte of "\" in code page 932 (ソ, 表) go into the link
    // whole; a movie on another drive than the page is refused.
    void windowsPathsThroughTheLink()
    {
        const QString base = site + QStringLiteral("\\ソフト表");
        QVERIFY(QDir().mkpath(base + QStringLiteral("\\html")));
        QVERIFY(QDir().mkpath(base + QStringLiteral("\\動画\\表")));
        fillCopyPage(QByteArray(2000, 'w'));
        ui->edt_html->setText(base + QStringLiteral("\\html\\"));
        ui->edt_ezmovie->setText(base + QStringLiteral("\\動画\\表\\"));
        ui->dltitle_history->setEditText(QStringLiteral("t"));
        ui->standby_history->setEditText(QStringLiteral("s"));
        auto records = Make(*ui);
        QVERIFY2(records.isEmpty(), qPrintable(records.value(0).Text));
        const QString tag = QGuiApplication::clipboard()->text();
        QVERIFY2(tag.startsWith(QStringLiteral("<object data=../動画/表/clip01.amc ")), qPrintable(tag));
        QCOMPARE(ReadFile(base + QStringLiteral("\\動画\\表\\clip01.amc")), QByteArray(2000, 'w'));

        // A movie on a second drive that takes files: Wine's Z:, a second disk on Windows.
        std::unique_ptr<QTemporaryDir> other;
        // Skips the drive that holds dir, comparing drive letters without regard to case. On each
        // other drive a tmp folder is preferred to the root, and the first place where a temporary
        // folder can be made ends the search.
        for (const QFileInfo& drive : QDir::drives()) {
            if (drive.absoluteFilePath().left(1).compare(dir.path().left(1), Qt::CaseInsensitive) == 0)
                continue;
            const QString under = QDir(drive.absoluteFilePath() + QStringLiteral("tmp")).exists()
                ? drive.absoluteFilePath() + QStringLiteral("tmp/")
                : drive.absoluteFilePath();
            other = std::make_unique<QTemporaryDir>(under + QStringLiteral("verandel-XXXXXX"));
            if (other->isValid())
                break;
            // Clears the failed attempt, so that a null pointer after the loop means that no drive
            // would do. The folder that is found must live to the end of the method, since
            // QTemporaryDir deletes it together with far.amc.
            other.reset();
        }
        if (!other)
            QSKIP("no second drive to write to");
        const QString movie = WriteFile(other->filePath(QStringLiteral("far.amc")), QByteArray(300, 'f'));
        ShowPage(*ui, ui->ts_file);
        ui->edt_html_direct->setText(base + QStringLiteral("\\html\\"));
        DialogSeam::QueueAnswer(movie);
        ClickOn(ui->bbtn_OpenMVFile);
        QCOMPARE(ui->edt_ezmovie_direct->text(), movie);
        records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Caption, QStringLiteral("情報"));
        QCOMPARE(records[0].Text, QStringLiteral("htmlディレクトリとezMovieの置き場所を同じドライブにしてください"));
        QCOMPARE(QApplication::focusWidget(), ui->BitBtn2);
        // The refused make leaves the tag of the first make on the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), tag);
    }
#endif

    void overwriteAnsweredBothWays()
    {
        fillCopyPage(QByteArray(500, 'n'));
        WriteFile(movies + QStringLiteral("clip01.amc"), "old");

        // Answering no keeps the file of that name. It is therefore still there for the second
        // make, which has to ask again and on yes replaces "old" with the 500 new bytes.
        DialogSeam::QueueAnswer(false);
        auto records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Kind, QStringLiteral("question"));
        QVERIFY(records[0].Text.contains(QStringLiteral("clip01.amc")));
        QCOMPARE(ReadFile(movies + QStringLiteral("clip01.amc")), QByteArray("old"));
        // The tag is made whatever the answer.
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("clip01.amc")));

        DialogSeam::QueueAnswer(true);
        records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(ReadFile(movies + QStringLiteral("clip01.amc")), QByteArray(500, 'n'));
    }

    // The bar of a copy that lasts is timed from the copy's start: not while the overwrite
    // question waits. It follows the copy's bytes, and is gone once the copy is made.
    void busyBarOnlyWhileCopying()
    {
        // 48 << 20 is 50331648 bytes, enough for the bar to take several values during the copy.
        fillCopyPage(QByteArray(48 << 20, 'b'));
        WriteFile(movies + QStringLiteral("clip01.amc"), "old");
        auto* bar = form->findChild<QProgressBar*>(QStringLiteral("pb_copy"));
        QVERIFY(bar);
        QList<int> values;
        connect(bar, &QProgressBar::valueChanged, this, [&values](int Value) { values << Value; });
        bool asked = false;
        // With the seam off a real message box opens, so the state of the form can be examined
        // while the question waits. The handler has to be armed before the click, because the
        // click does not return until the box has been answered.
        DialogSeam::SetEnabled(false);
        OnNextModal(this, [&](QWidget* Modal) {
            auto* box = qobject_cast<QMessageBox*>(Modal);
            QVERIFY(box);
            auto* timer = form->findChild<QTimer*>(QStringLiteral("tm_copy_slow"));
            QVERIFY(timer && !timer->isActive());
            QVERIFY(bar->isHidden());
            // Reached only if the checks above passed, as a failed QVERIFY returns from the lambda
            // at once.
            asked = true;
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("はい"))
                    ClickOn(button);
        });
        ClickOn(ui->bbtn_make);
        // Switched on again before the first check below: a failing check leaves the method, and
        // the cases after it would then open real dialogs.
        DialogSeam::SetEnabled(true);
        QVERIFY(asked);
        QVERIFY(bar->isHidden());
        QCOMPARE(QFileInfo(movies + QStringLiteral("clip01.amc")).size(), qint64(48 << 20));
        // The bar ends at 1000, has changed more than three times on the way and never runs
        // backwards.
        QVERIFY2(values.size() > 3 && values.constLast() == 1000, qPrintable(QString::number(values.size())));
        QVERIFY(std::is_sorted(values.cbegin(), values.cend()));
    }

    void copyOntoItself()
    {
        fillCopyPage(QByteArray(700, 's'));
        // The path through "/./" names the folder of the source in another spelling, so comparing
        // the two paths as text would not show that they are one file. The copy name goes back to
        // Clip01.amc so that it matches the name on disk.
        ui->edt_ezmovie->setText(Native(dir.filePath(QStringLiteral("src")) + QStringLiteral("/./")));
        ui->filename_history->setEditText(QStringLiteral("Clip01.amc"));
        const auto records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Caption, QStringLiteral("エラー"));
        QCOMPARE(ReadFile(source), QByteArray(700, 's'));
    }

    // The folder "gone" is never created. The copy fails with one error and the folder is not made
    // on the way, yet the tag still appears. Page and movie share the folder, so the link is the
    // bare file name.
    void unwritableDestination()
    {
        fillCopyPage();
        const QString missing = Native(dir.filePath(QStringLiteral("gone")) + QStringLiteral("/"));
        ui->edt_ezmovie->setText(missing);
        ui->edt_html->setText(missing);
        const auto records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Caption, QStringLiteral("エラー"));
        QVERIFY(records[0].Text.contains(QStringLiteral("clip01.amc")));
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("<object data=clip01.amc ")));
    }

    void folderChooser()
    {
        // The answer has no separator at the end, and the fields are expected to gain one.
        // Choosing the html folder fills the movie field and the direct page's field as well.
        DialogSeam::QueueAnswer(site + QStringLiteral("/html"));
        QTest::mouseClick(ui->bbtn_diropenhtml, Qt::LeftButton);
        QCOMPARE(ui->edt_html->text(), html);
        QCOMPARE(ui->edt_ezmovie->text(), html);
        QCOMPARE(ui->edt_html_direct->text(), html);
        auto records = DialogSeam::TakeRecords();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Kind, QStringLiteral("folder"));
        QCOMPARE(records[0].Caption, QStringLiteral("フォルダを選択してください。"));
        // The text of a folder record is the folder the dialog starts at; it is empty here because
        // the field was still empty.
        QVERIFY(records[0].Text.isEmpty());

        // The movie button changes only the movie folder, opened at its folder without the separator.
        DialogSeam::QueueAnswer(site + QStringLiteral("/movie/"));
        QTest::mouseClick(ui->bbtn_diropenmovie, Qt::LeftButton);
        QCOMPARE(ui->edt_ezmovie->text(), movies);
        QCOMPARE(ui->edt_html->text(), html);
        records = DialogSeam::TakeRecords();
        QCOMPARE(records[0].Text, Native(site + QStringLiteral("/html")));

        // The direct page's button opens at the copy page's html folder and fills all three.
        ShowPage(*ui, ui->ts_file);
        DialogSeam::QueueAnswer(site);
        QTest::mouseClick(ui->BitBtn2, Qt::LeftButton);
        QCOMPARE(DialogSeam::TakeRecords()[0].Text, Native(site + QStringLiteral("/html")));
        QCOMPARE(ui->edt_html_direct->text(), Native(site + QStringLiteral("/")));
        QCOMPARE(ui->edt_ezmovie->text(), Native(site + QStringLiteral("/")));

        // A root folder keeps its one separator; cancelling changes nothing.
        ShowPage(*ui, ui->TS_copy);
        // A root path already ends in a separator, so adding one without looking would double it.
        DialogSeam::QueueAnswer(QDir::rootPath());
        ClickOn(ui->bbtn_diropenmovie);
        QCOMPARE(ui->edt_ezmovie->text(), Native(QDir::rootPath()));
        // A null string plays the cancelled dialog. The html field still holds the site folder
        // that the direct page's button put there.
        DialogSeam::QueueAnswer(QString());
        ClickOn(ui->bbtn_diropenhtml);
        QCOMPARE(ui->edt_html->text(), Native(site + QStringLiteral("/")));
    }
};

// The class is declared in a .cpp, so its moc output has to be included after it; without that
// include the meta-object code would be missing at link time.
QTEST_MAIN(TestUnit1)
#include "tst_Unit1.moc"
