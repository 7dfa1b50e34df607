/*
 * Runs the site check dialog against small sites built on disk and compares its rows, summary and
 * repaired pages with what was put there. Two tests reach the dialog through the main window's
 * menu, and the others construct it directly on a site's root. Popups and modal dialogs are
 * handled by callbacks that have to be set up before the action that opens them. Answers to
 * questions are queued in DialogSeam beforehand, and what was asked is read back from its records.
 * Files the dialog opens land in a shared catcher, which is emptied before each test along with
 * the queue.
 */
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/CheckForm.h"
#include "app/CheckModel.h"
#include "platform/movie/ProbeThread.h"
#include "tests/support/AppTestSupport.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/SiteFolder.h"

using namespace verandel;
using namespace verandel::test;

// Receives every file the desktop is asked to open.
class PageCatcher : public QObject {
    Q_OBJECT
public:
    // In the order they were opened, repeats included, so a test can count openings as well as
    // compare them.
    QList<QUrl> Urls;

public slots:
    // QDesktopServices finds this by the name "Open" given as a string, so it has to stay a slot
    // taking a QUrl. Renaming it would still compile.
    void Open(const QUrl& Url) { Urls.append(Url); }
};

namespace {

// Hands the next popup menu to Check once it shows.
void OnNextPopup(QObject* Context, std::function<void(QMenu*)> Check)
{
    // Polls, because a menu may run its own event loop and not return to the caller until it
    // closes. The timer still fires inside that loop. Call this before the click or key that opens
    // the menu.
    auto* timer = new QTimer(Context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, Context, [timer, Check] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before Check runs: the keys Check sends can process events, and another tick
        // would hand over the same menu twice.
        timer->stop();
        // Deleted later, not at once, since this code runs inside the timer's own signal.
        timer->deleteLater();
        Check(menu);
    });
    timer->start();
}

QString Cell(const QTableView* Table, int Row, int Column)
{
    return Table->model()->index(Row, Column).data().toString();
}

// A site of one page whose tag states the clip (video-qcelp.amc, 20104 bytes) wrongly.
void MakeSite(const TSiteFolder& Site)
{
    // The single wrong size yields two findings, because the tag states it twice: as 1,234 in the
    // standby text and as 1234 in the size value.
    Site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
    Site.Write(QStringLiteral("pages/index.html"),
               "<html><body>\n" + MadeTag("../movies/clip.amc", "Clip", 1234, false, TVoice::vcQcelp)
                   + "</body></html>\n");
}

} // namespace

// The fixture supplies the main window as form and ui. Tests that make the dialog themselves name
// a local variable form, which hides the fixture's. The movie reader is a member here, so it
// outlives each dialog that is given a reference to it.
class tst_CheckForm : public QObject, TFormFixture {
    Q_OBJECT

    PageCatcher Catcher;
    // The movies' reader, as the window has it.
    TProbeThread FProbes;

    // Looks its widgets up by object name once, when constructed, so it must be made after the
    // dialog has its children and not be used after the dialog is gone.
    struct TDialog {
        explicit TDialog(QWidget* Dialog) : Form(Dialog) { }
        template <class T>
        T* Get(const char* Name) const
        {
            return Child<T>(Form, "サイトの確認", Name);
        }
        // Has to stay above the widget pointers: members are initialised in the order of
        // declaration, and each lookup below reads Form.
        QWidget* Form;
        QTableView* tbl_findings = Get<QTableView>("tbl_findings");
        QProgressBar* pb_check = Get<QProgressBar>("pb_check");
        QPushButton* bbtn_cancelcheck = Get<QPushButton>("bbtn_cancelcheck");
        QPushButton* bbtn_fix = Get<QPushButton>("bbtn_fix");
        QPushButton* bbtn_chooseroot = Get<QPushButton>("bbtn_chooseroot");
        QLabel* lbl_root = Get<QLabel>("lbl_root");
        QLabel* lbl_summary = Get<QLabel>("lbl_summary");
    };

    // The dialog on a site, shown, its check done.
    std::unique_ptr<TCheckForm> checked(const QString& Root)
    {
        auto form = std::make_unique<TCheckForm>(Root, QString(), QString(), FProbes);
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the dialog did not become active");
        const TDialog d(form.get());
        // Not running and a hidden bar would also describe a check that has not begun, so the
        // summary text is needed to tell that one has ended. A timeout only warns, and the form is
        // returned all the same.
        if (!QTest::qWaitFor(
                [&] { return !form->Running() && !d.pb_check->isVisible() && !d.lbl_summary->text().isEmpty(); },
                60000))
            qWarning("the check did not end");
        return form;
    }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &Catcher, "Open");
    }
    // The handler refers to Catcher, a member of this object, so it is taken out before the object
    // goes.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void init()
    {
        VERANDEL_NEED_MOVIE_READER("fromTheMenu", "fromTheMenuInASite");
        // An answer or record left by one test would otherwise be taken for the next one's.
        DialogSeam::Clear();
        Catcher.Urls.clear();
    }

    // ファイル → サイトの確認: with no site known of the page's folder, the dialog asks for the
    // root, opening at that folder, and checks it.
    void fromTheMenu()
    {
        TSiteFolder site;
        MakeSite(site);
        OpenForm();
        QVERIFY(Choose(ui->bbtn_diropenhtml, Native(site.Path(QStringLiteral("pages")))).size() == 1);
        // A failed QVERIFY inside the callback leaves only the callback. This flag, set near its
        // end, shows the test that the steps before it were passed.
        bool checked = false;
        OnNextModal(this, [&](QWidget* Dialog) {
            const TDialog d(Dialog);
            QCOMPARE(d.lbl_root->text(), QStringLiteral("(フォルダを選んでください)"));
            QVERIFY(d.tbl_findings->model()->rowCount() == 0);
            // Queued before the click, because the folder question is answered while the click is
            // being handled.
            DialogSeam::QueueAnswer(Native(site.Root()));
            ClickOn(d.bbtn_chooseroot);
            const QList<DialogSeam::Record> asked = DialogSeam::TakeRecords();
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].Kind, QStringLiteral("folder"));
            // For a folder question the record's text is the folder it opens at, here the one
            // chosen in the main window.
            QCOMPARE(asked[0].Text, Native(site.Path(QStringLiteral("pages"))));
            QCOMPARE(d.lbl_root->text(), Native(site.Root()));
            QTRY_VERIFY_WITH_TIMEOUT(!d.lbl_summary->text().isEmpty(), 60000);
            // Without a reader (as the window here is made), the movie's own checks say why.
            QVERIFY(d.tbl_findings->model()->rowCount() > 0);
            QCOMPARE(Cell(d.tbl_findings, 0, TCheckModel::cPage), QStringLiteral("pages/index.html"));
            checked = true;
            PressKey(Dialog, Qt::Key_Escape);
        });
        // The callback above does its work while the dialog this opens is up, and its Escape
        // closes the dialog again.
        ChooseMenu(form.get(), {QStringLiteral("ファイル"), QStringLiteral("サイトの確認(K)…")});
        QTRY_VERIFY(checked);
        QVERIFY(!QApplication::activeModalWidget());
        CloseForm();
    }

    // With a site of the window's holding the page's folder, that site is checked at once, its
    // full addresses under the site's address among the links followed.
    void fromTheMenuInASite()
    {
        TSiteFolder site;
        site.Movie(QStringLiteral("movies/clip.amc"), QStringLiteral("video-qcelp.amc"));
        // The tag names the clip only by its full address. The finding with 20,104 byte below can
        // come out only if that address was led back to the file under the site's root.
        site.Write(QStringLiteral("pages/index.html"),
                   MadeTag("https://example.jp/~user/movies/clip.amc", "Clip", 1234, false, TVoice::vcQcelp));
        // Written before OpenForm so that the window can know the site when the dialog is asked
        // for. The root is stored with a trailing separator, yet the dialog is expected to show it
        // without one.
        WriteFile(SettingsFile(),
                  "[sites]\r\nRoot0=" + Native(site.Root() + QLatin1Char('/')).toLocal8Bit()
                      + "\r\nAddress0=https://example.jp/~user/\r\n");
        OpenForm();
        QVERIFY(Choose(ui->bbtn_diropenhtml, Native(site.Path(QStringLiteral("pages")))).size() == 1);
        bool checked = false;
        OnNextModal(this, [&](QWidget* Dialog) {
            const TDialog d(Dialog);
            QCOMPARE(d.lbl_root->text(), Native(site.Root()));
            QTRY_VERIFY_WITH_TIMEOUT(!d.lbl_summary->text().isEmpty(), 60000);
            QStringList findings;
            for (int r = 0; r < d.tbl_findings->model()->rowCount(); ++r)
                findings << Cell(d.tbl_findings, r, TCheckModel::cFinding);
            // The movie is not read here (the window has no reader), its size is known.
            QVERIFY2(findings.contains(QStringLiteral("size の値が動画の大きさ (20,104 byte) と違います")),
                     qPrintable(findings.join(QLatin1Char('\n'))));
            // No record means the dialog did not ask for a folder: the root came from the
            // settings.
            QVERIFY(DialogSeam::TakeRecords().isEmpty());
            checked = true;
            PressKey(Dialog, Qt::Key_Escape);
        });
        ChooseMenu(form.get(), {QStringLiteral("ファイル"), QStringLiteral("サイトの確認(K)…")});
        QTRY_VERIFY(checked);
        CloseForm();
    }

    // The findings as rows: page, line, what, what the page says, what it should say.
    void listsTheFindings()
    {
        TSiteFolder site;
        MakeSite(site);
        const auto form = checked(site.Root());
        const TDialog d(form.get());
        QTableView* table = d.tbl_findings;
        QCOMPARE(table->model()->rowCount(), 2);
        const QStringList captions = {"ページ", "行", "指摘", "ページの値", "正しい値", "結果"};
        for (int c = 0; c < TCheckModel::cCount; ++c)
            QCOMPARE(table->model()->headerData(c, Qt::Horizontal).toString(), captions[c]);
        const QByteArray page = site.Read(QStringLiteral("pages/index.html"));
        QCOMPARE(Cell(table, 0, TCheckModel::cPage), QStringLiteral("pages/index.html"));
        // The expected line is worked out from the page itself: the place of "1,234" in its bytes,
        // cut at the first colon to leave the line alone.
        QCOMPARE(Cell(table, 0, TCheckModel::cLine), PlaceOf(page, "1,234").section(QLatin1Char(':'), 0, 0));
        QCOMPARE(Cell(table, 0, TCheckModel::cFinding),
                 QStringLiteral("standby のサイズが動画の大きさ (20,104 byte) と違います"));
        QCOMPARE(Cell(table, 0, TCheckModel::cFound), QStringLiteral("1,234"));
        QCOMPARE(Cell(table, 0, TCheckModel::cShouldBe), QStringLiteral("20,104"));
        QCOMPARE(Cell(table, 0, TCheckModel::cResult), QStringLiteral("修正できます"));
        QCOMPARE(Cell(table, 1, TCheckModel::cFound), QStringLiteral("1234"));
        // One page with one tag, whose size is wrong in two places, and nothing that is merely
        // information.
        QCOMPARE(d.lbl_summary->text(), QStringLiteral("ページ 1、タグ 1、指摘 2、情報 0"));
        QVERIFY(d.bbtn_fix->isEnabled());
    }

    // Enter or a double click opens the row's page with the system's program for it; the row's
    // menu, by a right click or Shift+F10, copies "page:line" for an editor.
    void opensAndCopies()
    {
        TSiteFolder site;
        MakeSite(site);
        const auto form = checked(site.Root());
        const TDialog d(form.get());
        QTableView* table = d.tbl_findings;
        const QUrl page = QUrl::fromLocalFile(site.Path(QStringLiteral("pages/index.html")));
        QVERIFY(table->hasFocus());
        // Both rows belong to the same page, so the address expected is the same whichever of them
        // the key makes current.
        PressKey(form.get(), Qt::Key_Down);
        PressKey(form.get(), Qt::Key_Return);
        QCOMPARE(Catcher.Urls, QList<QUrl>{page});
        const QRect row0 = table->visualRect(table->model()->index(0, TCheckModel::cFinding));
        // Sent to the window and not to the viewport, so the row's centre is mapped to the form's
        // coordinates first.
        QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           table->viewport()->mapTo(form.get(), row0.center()));
        QCOMPARE(Catcher.Urls, (QList<QUrl>{page, page}));

        const QString line = Cell(table, 1, TCheckModel::cLine);
        // A marker: the wait below can succeed only once the menu has replaced this text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        OnNextPopup(this, [](QMenu* Menu) { QTest::keyClick(Menu, Qt::Key_C); });
        const QRect row1 = table->visualRect(table->model()->index(1, TCheckModel::cFinding));
        ClickOn(table->viewport(), Qt::RightButton, row1.center());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), Native(QStringLiteral("pages/index.html:")) + line);

        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        table->setCurrentIndex(table->model()->index(0, 0));
        OnNextPopup(this, [](QMenu* Menu) {
            // Nothing is highlighted when the menu opens, so the first Down reaches the first item
            // and the second Down the second.
            QTest::keyClick(Menu, Qt::Key_Down);
            QTest::keyClick(Menu, Qt::Key_Down);
            QTest::keyClick(Menu, Qt::Key_Return);
        });
        PressKey(form.get(), Qt::Key_F10, Qt::ShiftModifier);
        // The second item opens the page.
        QTRY_COMPARE(Catcher.Urls.size(), 3);
        // The marker is still there, so the item chosen was not the one that copies.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    }

    // 修正 after one question that says how many pages change; each row then says what was
    // done. No to the question changes nothing.
    void repairs()
    {
        TSiteFolder site;
        MakeSite(site);
        // The size is right here and only the fourth argument is wrong, which gives one finding.
        // With the two of the first page that makes three rows on two pages.
        site.Write(QStringLiteral("pages/second.html"),
                   MadeTag("../movies/clip.amc", "Clip", 20104, true, TVoice::vcQcelp));
        const QByteArray before = site.Read(QStringLiteral("pages/index.html"));
        const auto form = checked(site.Root());
        const TDialog d(form.get());
        QCOMPARE(d.tbl_findings->model()->rowCount(), 3);

        // Drops whatever was recorded up to now, so that the count of one below is the question
        // alone.
        DialogSeam::TakeRecords();
        DialogSeam::QueueAnswer(false);
        ClickOn(d.bbtn_fix);
        QList<DialogSeam::Record> asked = DialogSeam::TakeRecords();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].Kind, QStringLiteral("question"));
        // Counts pages, not findings: three rows, but two files to write.
        QCOMPARE(asked[0].Text, QStringLiteral("2 ページを修正します。よろしいですか？"));
        QCOMPARE(site.Read(QStringLiteral("pages/index.html")), before);

        DialogSeam::QueueAnswer(true);
        ClickOn(d.bbtn_fix);
        QCOMPARE(DialogSeam::TakeRecords().size(), 1);
        // Waits for the button as well as the run, so the rows and summary are read after the
        // dialog has settled.
        QTRY_VERIFY_WITH_TIMEOUT(!form->Running() && !d.bbtn_cancelcheck->isEnabled(), 30000);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(Cell(d.tbl_findings, r, TCheckModel::cResult), QStringLiteral("修正しました"));
        // Compared as a whole: both statements of the size are now right, and the bytes around the
        // tag are as they were.
        QCOMPARE(site.Read(QStringLiteral("pages/index.html")),
                 "<html><body>\n" + MadeTag("../movies/clip.amc", "Clip", 20104, false, TVoice::vcQcelp)
                     + "</body></html>\n");
        QCOMPARE(site.Read(QStringLiteral("pages/second.html")),
                 MadeTag("../movies/clip.amc", "Clip", 20104, false, TVoice::vcQcelp));
        QVERIFY(!d.bbtn_fix->isEnabled());
        QVERIFY(d.lbl_summary->text().endsWith(QStringLiteral("、修正 3、修正しなかったもの 0")));
    }

    // The bar and 中止 while the movies are read; 中止 ends the check with what was read.
    void cancels()
    {
        TSiteFolder site;
        // Enough movies that the check should still be under way when the button is clicked.
        constexpr int Movies = 400;
        QByteArray page;
        for (int i = 0; i < Movies; ++i) {
            const QString name = QStringLiteral("m/%1.amc").arg(i);
            site.Movie(name, QStringLiteral("video-qcelp.amc"));
            page += MadeTag(name.toStdString(), "Clip", 1, false, TVoice::vcQcelp);
        }
        site.Write(QStringLiteral("index.html"), page);
        // Made here and not by checked(), which would wait until the check had ended.
        TCheckForm form(site.Root(), QString(), QString(), FProbes);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const TDialog d(&form);
        // Five movies read before the click guarantee the lower bound of rows below, and the
        // maximum shows that the bar counts movies.
        QTRY_VERIFY_WITH_TIMEOUT(d.pb_check->isVisible() && d.pb_check->value() >= 5 && d.pb_check->maximum() == Movies,
                                 60000);
        QVERIFY(d.bbtn_cancelcheck->isEnabled());
        QVERIFY(!d.bbtn_fix->isEnabled());
        ClickOn(d.bbtn_cancelcheck);
        QTRY_VERIFY_WITH_TIMEOUT(!form.Running(), 30000);
        QTRY_VERIFY(!d.pb_check->isVisible());
        // Each movie read gave its tag two size findings; the rest were not read.
        const int rows = d.tbl_findings->model()->rowCount();
        // At least 5 movies with 2 findings each make 10 rows. All 400 would make 800, so fewer
        // than that proves the check stopped early.
        QVERIFY2(rows >= 10 && rows < 2 * Movies, qPrintable(QString::number(rows)));
        // An odd count would mean a tag listed with only one of its two findings.
        QVERIFY(rows % 2 == 0);
    }
};

// Runs the private slots as tests, with init before each of them. A helper such as checked()
// therefore has to stay outside that section.
QTEST_MAIN(tst_CheckForm)
#include "tst_CheckForm.moc"
