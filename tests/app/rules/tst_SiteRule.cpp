#include <QRegularExpression>
#include <QTest>

#include "app/rules/InputRules.h"
#include "app/rules/SiteRule.h"
#include "platform/system/Sjis.h"
#include "tests/support/RuleMessages.h"

using namespace verandel;
using namespace verandel::test;

namespace {

const QString Root = QStringLiteral("C:\\web\\");
const QString WithPath = QStringLiteral("https://example.jp/~user/");
const QString AtOrigin = QStringLiteral("https://example.jp/");

// The direct page's inputs for a movie in a site of that address, passing every other rule.
TMakeInputs Direct(const QString& Page, const QString& Movie, TLinkKind Kind, const QString& Address = WithPath)
{
    TMakeInputs in;
    in.Page = mmDirect;
    in.HtmlDirDirect = Page;
    in.MovieFile = Movie;
    in.DirectSize = {1000, true};
    in.Title = QStringLiteral("t");
    in.Standby = QStringLiteral("s");
    in.Sites = {{Root, Address}};
    in.LinkKind = Kind;
    return in;
}

TMakeInputs Copy(const QString& Page, const QString& MovieDir, const QString& Name, TLinkKind Kind)
{
    TMakeInputs in = Direct(Page, QString(), Kind);
    in.Page = mmCopy;
    in.SourceShown = QStringLiteral("C:\\camera\\x.amc");
    in.CopyName = Name;
    in.HtmlDir = Page;
    in.MovieDir = MovieDir;
    in.CopySize = {1000, true};
    return in;
}

// The data attribute of the tag the plan composes, as a browser reads it.
QString DataOf(const TMakePlan& Plan)
{
    static const QRegularExpression data(QStringLiteral("^<object data=(\\S+) "));
    return data.match(FromSjis(ComposeTagText(Plan.Request, ','))).captured(1);
}

TMakePlan PlanOf(const TMakeInputs& In)
{
    const auto answer = CheckInputs(In, QLatin1Char('\\'));
    if (const auto* failure = std::get_if<TRuleFailure>(&answer))
        qWarning("refused: %s", qPrintable(failure->Message));
    return std::get<TMakePlan>(answer);
}

} // namespace

Q_DECLARE_METATYPE(TMakeInputs)
Q_DECLARE_METATYPE(TInputControl)

class TestSiteRule : public QObject {
    Q_OBJECT

private slots:
    // The tag's link for pages and movies beside, below and above each other, names that need
    // escaping, under each kind of link; and the movie's address the window names.
    void links_data()
    {
        QTest::addColumn<TMakeInputs>("inputs");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("address");
        const auto r = TLinkKind::lkRelative, rt = TLinkKind::lkRoot, a = TLinkKind::lkAbsolute;
        const QString beside = QStringLiteral("C:\\web\\movies\\clip.amc");
        const QString clip = QStringLiteral("https://example.jp/~user/movies/clip.amc");
        QTest::newRow("relative, beside") << Direct("C:\\web\\pages\\", beside, r) << "../movies/clip.amc" << clip;
        QTest::newRow("root, beside") << Direct("C:\\web\\pages\\", beside, rt) << "/~user/movies/clip.amc" << clip;
        QTest::newRow("absolute, beside") << Direct("C:\\web\\pages\\", beside, a) << clip << clip;
        QTest::newRow("root, address at the origin")
            << Direct("C:\\web\\pages\\", beside, rt, AtOrigin) << "/movies/clip.amc"
            << "https://example.jp/movies/clip.amc";
        QTest::newRow("absolute, address at the origin")
            << Direct("C:\\web\\pages\\", beside, a, AtOrigin) << "https://example.jp/movies/clip.amc"
            << "https://example.jp/movies/clip.amc";
        QTest::newRow("root without an address")
            << Direct("C:\\web\\pages\\", beside, rt, QString()) << "/movies/clip.amc"
            << "";
        QTest::newRow("relative, below") << Direct("C:\\web\\", beside, r) << "movies/clip.amc" << clip;
        QTest::newRow("root, below") << Direct("C:\\web\\", beside, rt) << "/~user/movies/clip.amc" << clip;
        QTest::newRow("relative, above") << Direct("C:\\web\\a\\b\\", "C:\\web\\clip.amc", r) << "../../clip.amc"
                                         << "https://example.jp/~user/clip.amc";
        QTest::newRow("absolute, above") << Direct("C:\\web\\a\\b\\", "C:\\web\\clip.amc", a)
                                         << "https://example.jp/~user/clip.amc"
                                         << "https://example.jp/~user/clip.amc";
        QTest::newRow("page folder without its separator")
            << Direct("C:\\web\\pages", beside, rt) << "/~user/movies/clip.amc" << clip;
        const QString named = QStringLiteral("C:\\web\\My Clips\\a&b #1 100%.amc");
        const QString escaped = QStringLiteral("My%20Clips/a%26b%20%231%20100%25.amc");
        QTest::newRow("relative, names escaped")
            << Direct("C:\\web\\ページ\\", named, r) << "../" + escaped << "https://example.jp/~user/" + escaped;
        QTest::newRow("root, names escaped")
            << Direct("C:\\web\\ページ\\", named, rt) << "/~user/" + escaped << "https://example.jp/~user/" + escaped;
        QTest::newRow("absolute, address escaped")
            << Direct("C:\\web\\", named, a, QStringLiteral("http://example.jp:8080/my%20site/"))
            << "http://example.jp:8080/my%20site/" + escaped << "http://example.jp:8080/my%20site/" + escaped;
        QTest::newRow("Japanese names pass whole")
            << Direct("C:\\web\\", "C:\\web\\動画\\クリップ.amc", a, "https://example.jp/ホーム/")
            << "https://example.jp/ホーム/動画/クリップ.amc"
            << "https://example.jp/ホーム/動画/クリップ.amc";
        QTest::newRow("copy page: the copy's name follows")
            << Copy("C:\\web\\pages\\", "C:\\web\\movies\\", "new clip.amc", a)
            << "https://example.jp/~user/movies/new%20clip.amc"
            << "https://example.jp/~user/movies/new%20clip.amc";
        QTest::newRow("copy page, relative")
            << Copy("C:\\web\\pages\\", "C:\\web\\movies\\", "c.amc", r) << "../movies/c.amc"
            << "https://example.jp/~user/movies/c.amc";
        QTest::newRow("copy page, movie folder the root")
            << Copy("C:\\web\\pages\\", "C:\\web\\", "c.amc", rt) << "/~user/c.amc"
            << "https://example.jp/~user/c.amc";
    }
    void links()
    {
        QFETCH(TMakeInputs, inputs);
        QFETCH(QString, link);
        QFETCH(QString, address);
        const TMakePlan plan = PlanOf(inputs);
        QCOMPARE(DataOf(plan), link);
        QCOMPARE(plan.MovieAddress, address);
        QVERIFY(plan.LeftSite.isEmpty());
    }

    // Without a site holding the page's folder the relative link is today's, byte for byte,
    // and nothing is asked.
    void noSiteAsBefore()
    {
        for (const QList<TSite>& sites : {QList<TSite>{}, QList<TSite>{{QStringLiteral("C:\\other\\"), WithPath}},
                                          QList<TSite>{{QStringLiteral("C:\\web\\pages\\x\\"), WithPath}}}) {
            TMakeInputs in = Direct("C:\\web\\pages\\", "C:\\private\\x.amc", TLinkKind::lkRelative);
            in.Sites = sites;
            const TMakePlan plan = PlanOf(in);
            QCOMPARE(plan.Request.Link, std::string("../../private/x.amc"));
            QVERIFY(plan.LeftSite.isEmpty());
            QVERIFY(plan.MovieAddress.isEmpty());
        }
    }

    // A relative link out of the page's site is made, with a question; the deepest site decides.
    void leavingTheSite()
    {
        const TMakePlan plan = PlanOf(Direct("C:\\web\\pages\\", "C:\\private\\x.amc", TLinkKind::lkRelative));
        QCOMPARE(plan.Request.Link, std::string("../../private/x.amc"));
        QCOMPARE(plan.LeftSite, Root);
        QVERIFY(plan.MovieAddress.isEmpty());
        QCOMPARE(LeavingSiteQuestion(Root),
                 QStringLiteral("ezMovieの置き場所がサイト（C:\\web\\）の外にあるため、"
                                "サーバーではリンクが働きません。\nこのままタグを作成しますか？"));

        TMakeInputs nested = Direct("C:\\web\\user\\pages\\", "C:\\web\\movies\\x.amc", TLinkKind::lkRelative);
        nested.Sites.append({QStringLiteral("C:\\web\\user\\"), QString()});
        QCOMPARE(PlanOf(nested).LeftSite, QStringLiteral("C:\\web\\user\\"));
        // A movie in a deeper site lies in the page's site as well.
        TMakeInputs deeper = Direct("C:\\web\\pages\\", "C:\\web\\user\\x.amc", TLinkKind::lkRoot);
        deeper.Sites.append({QStringLiteral("C:\\web\\user\\"), QString()});
        QCOMPARE(DataOf(PlanOf(deeper)), QStringLiteral("/~user/user/x.amc"));
    }

    // What a kind of link needs and lacks: a box naming it, with the focus where it is mended.
    void missing_data()
    {
        QTest::addColumn<TMakeInputs>("inputs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TInputControl>("focus");
        const QString noSite = QStringLiteral("htmlディレクトリを含むサイトを登録してください");
        TMakeInputs lone = Direct("C:\\web\\pages\\", "C:\\web\\x.amc", TLinkKind::lkRoot);
        lone.Sites.clear();
        QTest::newRow("no site") << lone << noSite << TInputControl::HtmlButtonDirect;
        TMakeInputs elsewhere = Copy("C:\\shop\\", "C:\\shop\\m\\", "c.amc", TLinkKind::lkAbsolute);
        QTest::newRow("no site holds the page") << elsewhere << noSite << TInputControl::HtmlButton;
        QTest::newRow("movie outside, direct page")
            << Direct("C:\\web\\pages\\", "C:\\private\\x.amc", TLinkKind::lkRoot)
            << QStringLiteral("ezMovieファイルをサイト（C:\\web\\）の中から選択してください")
            << TInputControl::MovieFileButton;
        QTest::newRow("movie outside, copy page")
            << Copy("C:\\web\\pages\\", "C:\\webmovies\\", "c.amc", TLinkKind::lkAbsolute)
            << QStringLiteral("ezMovieディレクトリをサイト（C:\\web\\）の中に選択してください")
            << TInputControl::MovieFolderButton;
        QTest::newRow("no address") << Direct("C:\\web\\pages\\", "C:\\web\\x.amc", TLinkKind::lkAbsolute, QString())
                                    << QStringLiteral("サイト（C:\\web\\）のアドレスを登録してください")
                                    << TInputControl::None;
        // The form's own rules come first.
        TMakeInputs blank = lone;
        blank.Title = QStringLiteral(" ");
        QTest::newRow("a rule of the form first") << blank << TitleMissing << TInputControl::Title;
        TMakeInputs drive = Direct("C:\\web\\pages\\", "D:\\x.amc", TLinkKind::lkRoot);
        QTest::newRow("another drive, as before") << drive << OtherDrive << TInputControl::HtmlButtonDirect;
    }
    void missing()
    {
        QFETCH(TMakeInputs, inputs);
        QFETCH(QString, message);
        QFETCH(TInputControl, focus);
        const auto answer = CheckInputs(inputs, QLatin1Char('\\'));
        QVERIFY(std::holds_alternative<TRuleFailure>(answer));
        const TRuleFailure& failure = std::get<TRuleFailure>(answer);
        QCOMPARE(failure.Kind, TMessageKind::Information);
        QCOMPARE(failure.Message, message);
        QCOMPARE(failure.Focus, focus);
        QVERIFY(!failure.English.isEmpty());
    }

    // Where the system folds letter case, a root written otherwise still holds the page and the
    // movie, and the link climbs no folder for it.
    void letterCaseOfRoots()
    {
        TMakeInputs in = Direct("C:\\Web\\Pages\\", "c:\\WEB\\movies\\clip.amc", TLinkKind::lkRelative);
#ifdef Q_OS_WIN
        QCOMPARE(DataOf(PlanOf(in)), QStringLiteral("../movies/clip.amc"));
        in.LinkKind = TLinkKind::lkRoot;
        QCOMPARE(DataOf(PlanOf(in)), QStringLiteral("/~user/movies/clip.amc"));
#else
        // Elsewhere they are other folders: no site holds the page, the link is today's.
        QCOMPARE(DataOf(PlanOf(in)), QStringLiteral("../../../c:/WEB/movies/clip.amc"));
        QVERIFY(PlanOf(in).LeftSite.isEmpty());
#endif
    }
};

QTEST_GUILESS_MAIN(TestSiteRule)
#include "tst_SiteRule.moc"
