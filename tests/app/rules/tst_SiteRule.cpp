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
    TMakeInputs In;
    In.Page = mmDirect;
    In.HtmlDirDirect = Page;
    In.MovieFile = Movie;
    In.DirectSize = {1000, true};
    In.Title = QStringLiteral("t");
    In.Standby = QStringLiteral("s");
    In.Sites = {{Root, Address}};
    In.LinkKind = Kind;
    return In;
}

TMakeInputs Copy(const QString& Page, const QString& MovieDir, const QString& Name, TLinkKind Kind)
{
    TMakeInputs In = Direct(Page, QString(), Kind);
    In.Page = mmCopy;
    In.SourceShown = QStringLiteral("C:\\camera\\x.amc");
    In.CopyName = Name;
    In.HtmlDir = Page;
    In.MovieDir = MovieDir;
    In.CopySize = {1000, true};
    return In;
}

// The data attribute of the tag the plan composes, as a browser reads it.
QString DataOf(const TMakePlan& Plan)
{
    static const QRegularExpression Data(QStringLiteral("^<object data=(\\S+) "));
    return Data.match(FromSjis(ComposeTagText(Plan.Request, ','))).captured(1);
}

TMakePlan PlanOf(const TMakeInputs& In)
{
    const auto Answer = CheckInputs(In, QLatin1Char('\\'));
    if (const auto* Failure = std::get_if<TRuleFailure>(&Answer))
        qWarning("refused: %s", qPrintable(Failure->Message));
    return std::get<TMakePlan>(Answer);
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
        const auto R = TLinkKind::lkRelative, Rt = TLinkKind::lkRoot, A = TLinkKind::lkAbsolute;
        const QString Beside = QStringLiteral("C:\\web\\movies\\clip.amc");
        const QString Clip = QStringLiteral("https://example.jp/~user/movies/clip.amc");
        QTest::newRow("relative, beside") << Direct("C:\\web\\pages\\", Beside, R) << "../movies/clip.amc" << Clip;
        QTest::newRow("root, beside") << Direct("C:\\web\\pages\\", Beside, Rt) << "/~user/movies/clip.amc" << Clip;
        QTest::newRow("absolute, beside") << Direct("C:\\web\\pages\\", Beside, A) << Clip << Clip;
        QTest::newRow("root, address at the origin")
            << Direct("C:\\web\\pages\\", Beside, Rt, AtOrigin) << "/movies/clip.amc"
            << "https://example.jp/movies/clip.amc";
        QTest::newRow("absolute, address at the origin")
            << Direct("C:\\web\\pages\\", Beside, A, AtOrigin) << "https://example.jp/movies/clip.amc"
            << "https://example.jp/movies/clip.amc";
        QTest::newRow("root without an address")
            << Direct("C:\\web\\pages\\", Beside, Rt, QString()) << "/movies/clip.amc"
            << "";
        QTest::newRow("relative, below") << Direct("C:\\web\\", Beside, R) << "movies/clip.amc" << Clip;
        QTest::newRow("root, below") << Direct("C:\\web\\", Beside, Rt) << "/~user/movies/clip.amc" << Clip;
        QTest::newRow("relative, above") << Direct("C:\\web\\a\\b\\", "C:\\web\\clip.amc", R) << "../../clip.amc"
                                         << "https://example.jp/~user/clip.amc";
        QTest::newRow("absolute, above") << Direct("C:\\web\\a\\b\\", "C:\\web\\clip.amc", A)
                                         << "https://example.jp/~user/clip.amc"
                                         << "https://example.jp/~user/clip.amc";
        QTest::newRow("page folder without its separator")
            << Direct("C:\\web\\pages", Beside, Rt) << "/~user/movies/clip.amc" << Clip;
        const QString Named = QStringLiteral("C:\\web\\My Clips\\a&b #1 100%.amc");
        const QString Escaped = QStringLiteral("My%20Clips/a%26b%20%231%20100%25.amc");
        QTest::newRow("relative, names escaped")
            << Direct("C:\\web\\ページ\\", Named, R) << "../" + Escaped << "https://example.jp/~user/" + Escaped;
        QTest::newRow("root, names escaped")
            << Direct("C:\\web\\ページ\\", Named, Rt) << "/~user/" + Escaped << "https://example.jp/~user/" + Escaped;
        QTest::newRow("absolute, address escaped")
            << Direct("C:\\web\\", Named, A, QStringLiteral("http://example.jp:8080/my%20site/"))
            << "http://example.jp:8080/my%20site/" + Escaped << "http://example.jp:8080/my%20site/" + Escaped;
        QTest::newRow("Japanese names pass whole")
            << Direct("C:\\web\\", "C:\\web\\動画\\クリップ.amc", A, "https://example.jp/ホーム/")
            << "https://example.jp/ホーム/動画/クリップ.amc"
            << "https://example.jp/ホーム/動画/クリップ.amc";
        QTest::newRow("copy page: the copy's name follows")
            << Copy("C:\\web\\pages\\", "C:\\web\\movies\\", "new clip.amc", A)
            << "https://example.jp/~user/movies/new%20clip.amc"
            << "https://example.jp/~user/movies/new%20clip.amc";
        QTest::newRow("copy page, relative")
            << Copy("C:\\web\\pages\\", "C:\\web\\movies\\", "c.amc", R) << "../movies/c.amc"
            << "https://example.jp/~user/movies/c.amc";
        QTest::newRow("copy page, movie folder the root")
            << Copy("C:\\web\\pages\\", "C:\\web\\", "c.amc", Rt) << "/~user/c.amc"
            << "https://example.jp/~user/c.amc";
    }
    void links()
    {
        QFETCH(TMakeInputs, inputs);
        QFETCH(QString, link);
        QFETCH(QString, address);
        const TMakePlan Plan = PlanOf(inputs);
        QCOMPARE(DataOf(Plan), link);
        QCOMPARE(Plan.MovieAddress, address);
        QVERIFY(Plan.LeftSite.isEmpty());
    }

    // Without a site holding the page's folder the relative link is today's, byte for byte,
    // and nothing is asked.
    void noSiteAsBefore()
    {
        for (const QList<TSite>& Sites : {QList<TSite>{}, QList<TSite>{{QStringLiteral("C:\\other\\"), WithPath}},
                                          QList<TSite>{{QStringLiteral("C:\\web\\pages\\x\\"), WithPath}}}) {
            TMakeInputs In = Direct("C:\\web\\pages\\", "C:\\private\\x.amc", TLinkKind::lkRelative);
            In.Sites = Sites;
            const TMakePlan Plan = PlanOf(In);
            QCOMPARE(Plan.Request.Link, std::string("../../private/x.amc"));
            QVERIFY(Plan.LeftSite.isEmpty());
            QVERIFY(Plan.MovieAddress.isEmpty());
        }
    }

    // A relative link out of the page's site is made, with a question; the deepest site decides.
    void leavingTheSite()
    {
        const TMakePlan Plan = PlanOf(Direct("C:\\web\\pages\\", "C:\\private\\x.amc", TLinkKind::lkRelative));
        QCOMPARE(Plan.Request.Link, std::string("../../private/x.amc"));
        QCOMPARE(Plan.LeftSite, Root);
        QVERIFY(Plan.MovieAddress.isEmpty());
        QCOMPARE(LeavingSiteQuestion(Root),
                 QStringLiteral("ezMovieの置き場所がサイト（C:\\web\\）の外にあるため、"
                                "サーバーではリンクが働きません。\nこのままタグを作成しますか？"));

        TMakeInputs Nested = Direct("C:\\web\\user\\pages\\", "C:\\web\\movies\\x.amc", TLinkKind::lkRelative);
        Nested.Sites.append({QStringLiteral("C:\\web\\user\\"), QString()});
        QCOMPARE(PlanOf(Nested).LeftSite, QStringLiteral("C:\\web\\user\\"));
        // A movie in a deeper site lies in the page's site as well.
        TMakeInputs Deeper = Direct("C:\\web\\pages\\", "C:\\web\\user\\x.amc", TLinkKind::lkRoot);
        Deeper.Sites.append({QStringLiteral("C:\\web\\user\\"), QString()});
        QCOMPARE(DataOf(PlanOf(Deeper)), QStringLiteral("/~user/user/x.amc"));
    }

    // What a kind of link needs and lacks: a box naming it, with the focus where it is mended.
    void missing_data()
    {
        QTest::addColumn<TMakeInputs>("inputs");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TInputControl>("focus");
        const QString NoSite = QStringLiteral("htmlディレクトリを含むサイトを登録してください");
        TMakeInputs Lone = Direct("C:\\web\\pages\\", "C:\\web\\x.amc", TLinkKind::lkRoot);
        Lone.Sites.clear();
        QTest::newRow("no site") << Lone << NoSite << TInputControl::HtmlButtonDirect;
        TMakeInputs Elsewhere = Copy("C:\\shop\\", "C:\\shop\\m\\", "c.amc", TLinkKind::lkAbsolute);
        QTest::newRow("no site holds the page") << Elsewhere << NoSite << TInputControl::HtmlButton;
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
        TMakeInputs Blank = Lone;
        Blank.Title = QStringLiteral(" ");
        QTest::newRow("a rule of the form first") << Blank << TitleMissing << TInputControl::Title;
        TMakeInputs Drive = Direct("C:\\web\\pages\\", "D:\\x.amc", TLinkKind::lkRoot);
        QTest::newRow("another drive, as before") << Drive << OtherDrive << TInputControl::HtmlButtonDirect;
    }
    void missing()
    {
        QFETCH(TMakeInputs, inputs);
        QFETCH(QString, message);
        QFETCH(TInputControl, focus);
        const auto Answer = CheckInputs(inputs, QLatin1Char('\\'));
        QVERIFY(std::holds_alternative<TRuleFailure>(Answer));
        const TRuleFailure& Failure = std::get<TRuleFailure>(Answer);
        QCOMPARE(Failure.Kind, TMessageKind::Information);
        QCOMPARE(Failure.Message, message);
        QCOMPARE(Failure.Focus, focus);
        QVERIFY(!Failure.English.isEmpty());
    }

    // Where the system folds letter case, a root written otherwise still holds the page and the
    // movie, and the link climbs no folder for it.
    void letterCaseOfRoots()
    {
        TMakeInputs In = Direct("C:\\Web\\Pages\\", "c:\\WEB\\movies\\clip.amc", TLinkKind::lkRelative);
#ifdef Q_OS_WIN
        QCOMPARE(DataOf(PlanOf(In)), QStringLiteral("../movies/clip.amc"));
        In.LinkKind = TLinkKind::lkRoot;
        QCOMPARE(DataOf(PlanOf(In)), QStringLiteral("/~user/movies/clip.amc"));
#else
        // Elsewhere they are other folders: no site holds the page, the link is today's.
        QCOMPARE(DataOf(PlanOf(In)), QStringLiteral("../../../c:/WEB/movies/clip.amc"));
        QVERIFY(PlanOf(In).LeftSite.isEmpty());
#endif
    }
};

QTEST_GUILESS_MAIN(TestSiteRule)
#include "tst_SiteRule.moc"
