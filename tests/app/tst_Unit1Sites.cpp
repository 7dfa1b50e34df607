// Sites in the main window: the site dialog driven with keys and clicks, the kind of link chosen
// in the menu, the links of real folders read by an HTML parser, the box of what a kind lacks,
// the question of a movie outside the page's site, the movie's address after a make, and the
// settings file.
#include "tests/support/AppTestSupport.h"

#include <QAccessible>

#include "app/rules/SiteRule.h"
#include "platform/widgets/Notice.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/SitePlaces.h"

using namespace verandel;
using namespace verandel::test;

namespace {

QString KindCaption(TLinkKind Kind)
{
    return Kind == TLinkKind::lkRoot    ? QStringLiteral("サイトのルートからのパス")
        : Kind == TLinkKind::lkAbsolute ? QStringLiteral("絶対アドレス")
                                        : QStringLiteral("ページからの相対パス");
}

// A file of the version before sites, as a run of it left it.
const QByteArray OlderFile =
    "[dirs]\r\nhtml_dir=/srv/www/\r\nmovie_dir=/srv/www/movie/\r\n\r\n"
    "[History]\r\nCount=10\r\n\r\n[AlwaysTop]\r\nChecked=0\r\n\r\n[LowerCase]\r\nChecked=1\r\n\r\n"
    "[filename_history]\r\nItems0=clip02.amc\r\n\r\n"
    "[dltitle_history]\r\nItems0=Second clip\r\n\r\n";

} // namespace

class TestUnit1Sites : public QObject, protected TFormFixture {
    Q_OBJECT

    QString camera; // a movie outside every site, to copy in

    // A folder or file below a site's root, or below the test's folder for -1, as fields hold it.
    QString at(int Site, const QString& Path = QString()) const
    {
        return Native((Site < 0 ? dir.path() + QLatin1Char('/') : SiteFolder(dir.path(), Site)) + Path);
    }

    void registerSites()
    {
        QList<std::pair<QString, QString>> sites;
        for (int s = 0; s < SiteAddresses.size(); ++s)
            sites.append({at(s), SiteAddresses[s]});
        AddSites(form.get(), sites);
    }

    void chooseKind(TLinkKind Kind)
    {
        ChooseMenu(form.get(), {QStringLiteral("設定"), QStringLiteral("リンク"), KindCaption(Kind)});
    }

    // The page's folder chosen with its folder button (which sets the copy page's folders too).
    void choosePage(QPushButton* Button, const QString& Folder)
    {
        DialogSeam::QueueAnswer(Folder);
        ClickOn(Button);
    }

    // The direct page's make for a page folder and a movie; the dialogs it showed.
    QList<DialogSeam::Record> makeDirect(const QString& Page, const QString& Movie)
    {
        ShowPage(*ui, ui->ts_file);
        choosePage(ui->BitBtn2, Page);
        Choose(ui->bbtn_OpenMVFile, Movie);
        return Make(*ui);
    }

    // The copy page's make: the camera's movie copied into Folder as Name.
    QList<DialogSeam::Record> makeCopy(const QString& Page, const QString& Folder, const QString& Name)
    {
        ShowPage(*ui, ui->TS_copy);
        choosePage(ui->bbtn_diropenhtml, Page);
        DialogSeam::QueueAnswer(Folder);
        ClickOn(ui->bbtn_diropenmovie);
        Choose(ui->bbtn_fileopen, camera);
        ClickOn(ui->filename_history);
        PressKey(form.get(), Qt::Key_A, Qt::ControlModifier);
        TypeKeys(form.get(), Name);
        return Make(*ui);
    }

    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

private slots:
    void initTestCase()
    {
        InitAppTests();
        QVERIFY(dir.isValid());
        MakeSites(dir.path(), MovieFixture(QStringLiteral("video-qcelp.amc")));
        camera = WriteFile(dir.filePath(QStringLiteral("camera.amc")), ReadFile(MovieFixture("video-qcelp.amc")));
    }

    void init() { OpenForm(); }
    void cleanup() { CloseForm(); }

    // Added with the folder chooser, the address typed, saved as OK is pressed with the rest of
    // the file as it was; listed again, edited, removed; キャンセル keeps what was there.
    void siteDialog()
    {
        CloseForm();
        WriteFile(SettingsFile(), OlderFile);
        OpenForm();
        WithSitesDialog(form.get(), [&](const TSitesDialog& Dialog) {
            QCOMPARE(Dialog.Form->windowTitle(), QStringLiteral("サイト"));
            QVERIFY(Dialog.Rows().isEmpty());
            QVERIFY(!Dialog.Address->isEnabled() && !Dialog.Remove->isEnabled());
            Dialog.AddSite(at(1), QStringLiteral("https://Example.JP/~user"));
            QCOMPARE(Dialog.Rows(), (QStringList{at(1), "https://Example.JP/~user"}));
            Dialog.AddSite(at(2), QStringLiteral("http://example.jp:8080/site"));
            // A folder listed already is chosen again, not added twice.
            Dialog.AddSite(at(1), QString());
            QCOMPARE(Dialog.List->topLevelItemCount(), 2);
            QCOMPARE(Dialog.List->currentItem(), Dialog.List->topLevelItem(0));
            QCOMPARE(Dialog.Address->text(), QStringLiteral("https://Example.JP/~user"));
            QVERIFY(Dialog.Address->hasFocus());
            ClickOn(Dialog.Ok);
        });
        const QByteArray sites = "[sites]\r\nRoot0=" + at(1).toLocal8Bit()
            + "\r\nAddress0=https://example.jp/~user/\r\nRoot1=" + at(2).toLocal8Bit()
            + "\r\nAddress1=http://example.jp:8080/site/\r\n";
        // Written at once, behind the file as it was.
        QCOMPARE(ReadFile(SettingsFile()), OlderFile + sites + "\r\n");
        QVERIFY(DialogSeam::TakeRecords().size() == 3); // the three folder choosers

        WithSitesDialog(form.get(), [&](const TSitesDialog& Dialog) {
            QCOMPARE(Dialog.Rows(),
                     (QStringList{at(1), "https://example.jp/~user/", at(2), "http://example.jp:8080/site/"}));
            Dialog.ClickRow(1);
            QCOMPARE(Dialog.Address->text(), QStringLiteral("http://example.jp:8080/site/"));
            ClickOn(Dialog.Address);
            PressKey(Dialog.Form, Qt::Key_A, Qt::ControlModifier);
            TypeKeys(Dialog.Form, QStringLiteral("https://shop.example.jp"));
            Dialog.ClickRow(0);
            ClickOn(Dialog.Remove);
            QCOMPARE(Dialog.Rows(), (QStringList{at(2), "https://shop.example.jp"}));
            ClickOn(Dialog.Ok);
        });
        const QByteArray kept = "[sites]\r\nRoot0=" + at(2).toLocal8Bit() + "\r\nAddress0=https://shop.example.jp/\r\n";
        QCOMPARE(ReadFile(SettingsFile()), OlderFile + kept + "\r\n");

        WithSitesDialog(form.get(), [&](const TSitesDialog& Dialog) {
            ClickOn(Dialog.Remove);
            QVERIFY(Dialog.Rows().isEmpty());
            ClickOn(Dialog.Cancel);
        });
        QCOMPARE(ReadFile(SettingsFile()), OlderFile + kept + "\r\n");

        // The next start lists them.
        CloseForm();
        WriteFile(SettingsFile(), OlderFile + kept);
        OpenForm();
        WithSitesDialog(form.get(), [&](const TSitesDialog& Dialog) {
            QCOMPARE(Dialog.Rows(), (QStringList{at(2), "https://shop.example.jp/"}));
            ClickOn(Dialog.Cancel);
        });
    }

    // An address that is none keeps the dialog open with a box that says why, at its site.
    void addressRefused()
    {
        WithSitesDialog(form.get(), [&](const TSitesDialog& Dialog) {
            Dialog.AddSite(at(0), QString());
            Dialog.AddSite(at(1), QStringLiteral("example.jp/~user/"));
            Dialog.ClickRow(0);
            DialogSeam::TakeRecords();
            ClickOn(Dialog.Ok);
            const auto records = DialogSeam::TakeRecords();
            QCOMPARE(records.size(), 1);
            QCOMPARE(records[0].Kind, QStringLiteral("message"));
            QCOMPARE(records[0].Type, int(mtInformation));
            QCOMPARE(records[0].Caption, QStringLiteral("情報"));
            QCOMPARE(records[0].Text, QStringLiteral("アドレスは http:// か https:// で始めてください"));
            QVERIFY(Dialog.Form->isVisible());
            QCOMPARE(Dialog.List->currentItem(), Dialog.List->topLevelItem(1));
            QVERIFY(Dialog.Address->hasFocus());
            PressKey(Dialog.Form, Qt::Key_Home);
            TypeKeys(Dialog.Form, QStringLiteral("https://"));
            ClickOn(Dialog.Ok);
            QVERIFY(!Dialog.Form->isVisible());
        });
        QVERIFY(ReadFile(SettingsFile()).contains("Address1=https://example.jp/~user/\r\n"));
    }

    // The radio items of 設定 → リンク, one ticked, kept in the settings file.
    void linkKindMenu()
    {
        QVERIFY(ui->LinkKind0->isChecked());
        chooseKind(TLinkKind::lkAbsolute);
        QVERIFY(ui->LinkKind2->isChecked() && !ui->LinkKind0->isChecked() && !ui->LinkKind1->isChecked());
        chooseKind(TLinkKind::lkRoot);
        QVERIFY(ui->LinkKind1->isChecked() && !ui->LinkKind2->isChecked());
        form.reset();
        QVERIFY(ReadFile(SettingsFile()).contains("[link]\r\nKind=1\r\n"));
        OpenForm();
        QVERIFY(ui->LinkKind1->isChecked());
        QCOMPARE(ui->MI_Link->Tag(), 1);
        // A kind the menu does not offer is the first one.
        CloseForm();
        WriteFile(SettingsFile(), "[link]\r\nKind=7\r\n");
        OpenForm();
        QVERIFY(ui->LinkKind0->isChecked());
        form.reset();
        QVERIFY(ReadFile(SettingsFile()).contains("[link]\r\nKind=0\r\n"));
    }

    // Each kind of link over pages and movies beside, below and above each other, with names
    // that need escaping, under addresses with and without a path: on the direct page, and on
    // the copy page with the movie copied there; an HTML parser resolves each tag's link from
    // its page's address to the movie's.
    void linksOverPlaces()
    {
        registerSites();
        QList<TLinkCase> cases;
        int copies = 0;
        for (const TSitePlace& place : SitePlaces()) {
            chooseKind(place.Kind);
            QVERIFY(makeDirect(at(place.Site, place.Page), at(place.Site, place.Movie)).isEmpty());
            QCOMPARE(LinkOf(clipboard()), place.Link);
            cases.append({QString::fromUtf8(place.Name), clipboard(), PageAddress(place.Site, place.Page),
                          MovieAddress(place.Site, place.Movie)});
            // A few of them on the copy page.
            if (place.Kind == TLinkKind::lkRelative && place.Page != QLatin1String("movies/"))
                continue;
            const QString folder = place.Movie.section(QLatin1Char('/'), 0, -2, QString::SectionIncludeTrailingSep);
            const QString name = QStringLiteral("copy%1.amc").arg(++copies);
            QVERIFY(makeCopy(at(place.Site, place.Page), at(place.Site, folder), name).isEmpty());
            QVERIFY(QFileInfo::exists(at(place.Site, folder + name)));
            cases.append({QString::fromUtf8(place.Name) + QStringLiteral(", copied"), clipboard(),
                          PageAddress(place.Site, place.Page), MovieAddress(place.Site, folder + name)});
        }
        QVERIFY(copies >= 8);
#ifndef Q_OS_WIN
        QCOMPARE(UnresolvedLinks(cases), QString());
#endif
    }

    // What a kind of link lacks: an information box naming it, the focus where it is mended,
    // nothing copied, the memo and the clipboard as they were.
    void whatAKindNeeds()
    {
        ui->mem_tag->setPlainText(QStringLiteral("old tag"));
        const auto box = [&](const QList<DialogSeam::Record>& Records, const QString& Text, QWidget* Focus) {
            QCOMPARE(Records.size(), 1);
            QCOMPARE(Records[0].Kind, QStringLiteral("message"));
            QCOMPARE(Records[0].Type, int(mtInformation));
            QCOMPARE(Records[0].Caption, QStringLiteral("情報"));
            QCOMPARE(Records[0].Text, Text);
            if (Focus)
                QCOMPARE(form->focusWidget(), Focus);
            QCOMPARE(clipboard(), QStringLiteral("before"));
            QCOMPARE(ui->mem_tag->toPlainText(), QStringLiteral("old tag"));
        };
        chooseKind(TLinkKind::lkRoot);
        box(makeDirect(at(1, "pages/"), at(1, "clip.amc")),
            QStringLiteral("htmlディレクトリを含むサイトを登録してください"), ui->BitBtn2);
        registerSites();
        box(makeDirect(at(1, "pages/"), at(-1, OutsideMovie)),
            QStringLiteral("ezMovieファイルをサイト（%1）の中から選択してください").arg(at(1)), ui->bbtn_OpenMVFile);
        box(makeCopy(at(1, "pages/"), at(-1, "private/"), QStringLiteral("out.amc")),
            QStringLiteral("ezMovieディレクトリをサイト（%1）の中に選択してください").arg(at(1)),
            ui->bbtn_diropenmovie);
        QVERIFY(!QFileInfo::exists(at(-1, "private/out.amc")));
        chooseKind(TLinkKind::lkAbsolute);
        box(makeDirect(at(0, "pages/"), at(0, "clip.amc")),
            QStringLiteral("サイト（%1）のアドレスを登録してください").arg(at(0)), nullptr);
        // The form's own rules come first.
        choosePage(ui->BitBtn2, at(-1));
        ui->standby_history->setEditText(QString());
        box(Make(*ui), QStringLiteral("ダウンロードリンクに表示されるメッセージを入力・選択してください"),
            ui->standby_history);
    }

    // A relative link out of the page's site: the question, No by default; いいえ copies nothing
    // and keeps the memo and the clipboard, はい makes the tag. No site for the page: no question.
    void leavingTheSite()
    {
        registerSites();
        ui->mem_tag->setPlainText(QStringLiteral("old tag"));
        const QString outside = at(-1, "private/");
        auto records = makeCopy(at(2, "pages/"), outside, QStringLiteral("left.amc"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Kind, QStringLiteral("question"));
        QCOMPARE(records[0].Caption, QStringLiteral("確認"));
        QCOMPARE(records[0].Text, LeavingSiteQuestion(at(2)));
        QVERIFY(!QFileInfo::exists(outside + QStringLiteral("left.amc")));
        QCOMPARE(clipboard(), QStringLiteral("before"));
        QCOMPARE(ui->mem_tag->toPlainText(), QStringLiteral("old tag"));

        DialogSeam::QueueAnswer(true);
        records = Make(*ui);
        QCOMPARE(records.size(), 1);
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("left.amc")));
        QCOMPARE(LinkOf(clipboard()), QStringLiteral("../../private/left.amc"));

        // A page outside every site: as before, without a word.
        QVERIFY(makeDirect(at(-1), at(-1, OutsideMovie)).isEmpty());
        QCOMPARE(LinkOf(clipboard()), QStringLiteral("private/x.amc"));
    }

    // With an address, the line after a make names the movie's, cut in its middle when long,
    // whole in its tooltip and for a screen reader.
    void movieAddressSaid()
    {
        registerSites();
        auto* made = form->findChild<TNotice*>(QStringLiteral("lbl_made"));
        QVERIFY(made);
        const auto reading = [made] { return QAccessible::queryAccessibleInterface(made)->text(QAccessible::Name); };
        QVERIFY(makeDirect(at(1, "pages/"), at(1, "clip.amc")).isEmpty());
        QCOMPARE(made->text(), QStringLiteral("https://example.jp/clip.amc のタグをコピーしました"));
        QVERIFY(made->toolTip().isEmpty());
        QCOMPARE(reading(), made->text());

        const QString longLink = QStringLiteral("https://example.jp/~user/My%20Clips/a%26b%20%231%20100%25.amc");
        QVERIFY(makeDirect(at(2, "pages/"), at(2, SiteMovies[2])).isEmpty());
        const QString whole = longLink + QStringLiteral(" のタグをコピーしました");
        QCOMPARE(made->Message(), whole);
        QCOMPARE(made->toolTip(), whole);
        QCOMPARE(reading(), whole);
        QVERIFY2(made->text().startsWith(QStringLiteral("https://")) && made->text().contains(QChar(0x2026))
                     && made->text().endsWith(QStringLiteral(".amc のタグをコピーしました")),
                 qPrintable(made->text()));
        QVERIFY(made->fontMetrics().horizontalAdvance(made->text()) <= made->width());

        QVERIFY(makeCopy(at(2, "pages/"), at(2, "movies/"), QStringLiteral("new.amc")).isEmpty());
        QCOMPARE(made->Message(),
                 QStringLiteral("https://example.jp/~user/movies/new.amc を作成し、タグをコピーしました"));
        // Without an address, the copy's name as before.
        QVERIFY(makeCopy(at(0, "pages/"), at(0, "movies/"), QStringLiteral("new.amc")).isEmpty());
        QCOMPARE(made->Message(), QStringLiteral("new.amc を作成し、タグをクリップボードにコピーしました"));
    }

#ifdef Q_OS_WIN
    // A root chosen in other letters holds the page and the movie as Windows compares names.
    void rootInOtherLetters()
    {
        AddSites(form.get(), {{at(2).toUpper(), SiteAddresses[2]}});
        chooseKind(TLinkKind::lkRoot);
        QVERIFY(makeDirect(at(2, "pages/"), at(2, "movies/clip.amc")).isEmpty());
        QCOMPARE(LinkOf(clipboard()), QStringLiteral("/~user/movies/clip.amc"));
        chooseKind(TLinkKind::lkRelative);
        QVERIFY(makeDirect(at(2, "pages/"), at(2, "movies/clip.amc")).isEmpty());
        QCOMPARE(LinkOf(clipboard()), QStringLiteral("../movies/clip.amc"));
    }
#endif

    // A file of the version before sites: read, and saved as it was but for the new sections.
    void olderFileKeepsItsBytes()
    {
        CloseForm();
        WriteFile(SettingsFile(), OlderFile);
        OpenForm();
        QCOMPARE(Items(ui->filename_history), QStringList{"clip02.amc"});
        QVERIFY(ui->LinkKind0->isChecked());
        WithSitesDialog(form.get(), [](const TSitesDialog& Dialog) { QVERIFY(Dialog.Rows().isEmpty()); });
        form->move(40, 30);
        // The frame's place, as the window system keeps it.
        const QRect placed = form->frameGeometry();
        form.reset();
        const QByteArray placement = "[WindowPlacement]\r\nMainFormLeft=" + QByteArray::number(placed.left())
            + "\r\nMainFormTop=" + QByteArray::number(placed.top())
            + "\r\nMainFormRight=" + QByteArray::number(placed.left() + placed.width()) + "\r\nMainFormBottom="
            + QByteArray::number(placed.top() + placed.height()) + "\r\nMainFormState=0\r\n\r\n";
        QCOMPARE(ReadFile(SettingsFile()), OlderFile + "[link]\r\nKind=0\r\n\r\n" + placement);
    }
};

QTEST_MAIN(TestUnit1Sites)
#include "tst_Unit1Sites.moc"
