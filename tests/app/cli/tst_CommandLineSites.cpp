// verandel make with a site: --site-root, --site-address and --link over real folders, the tags'
// links read by an HTML parser and resolved from their pages' addresses.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "platform/system/Sjis.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/CommandRun.h"
#include "tests/support/SitePlaces.h"

using namespace verandel;
using namespace verandel::test;

namespace {

// usageErrors compares the whole of Err, so this tail belongs to the expected text with both of
// its line breaks, the one before the hint and the one after it.
const QString Usage = QStringLiteral("\n使い方 / usage: verandel make --help\n");

// Whatever is neither lkRoot nor lkAbsolute comes out as "relative", so a value added to TLinkKind
// needs a branch here or its runs would silently test relative links.
QString KindName(TLinkKind Kind)
{
    return Kind == TLinkKind::lkRoot    ? QStringLiteral("root")
        : Kind == TLinkKind::lkAbsolute ? QStringLiteral("absolute")
                                        : QStringLiteral("relative");
}

} // namespace

class TestCommandLineSites : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Set once in initTestCase; the sites and the folders outside them are named from it, and Make
    // hands it to RunProgram with each run.
    QString root;

    // The folder or file Path below the site, as the system names it.
    QString Site(int Site, const QString& Path = QString()) const
    {
        // Nothing is put between the two parts, so callers pass Path without a leading slash, as
        // in Site(2, "pages/"). With an empty Path the result is the site's own root, which is how
        // the expected messages name a site.
        return QDir::toNativeSeparators(SiteFolder(root, Site) + Path);
    }

    // The site's options for a run.
    QStringList SiteOptions(int Site, TLinkKind Kind) const
    {
        // The parameter Site hides the method of the same name, hence this->.
        QStringList options{"--site-root", this->Site(Site), "--link", KindName(Kind)};
        // A site whose entry in SiteAddresses is empty runs without --site-address. whatAKindNeeds
        // depends on site 0 being such a site.
        if (!SiteAddresses[Site].isEmpty())
            options << "--site-address" << SiteAddresses[Site];
        return options;
    }

    // Runs `make` with UTF-8 output fixed ahead of the caller's arguments, because the tests
    // decode Out with QString::fromUtf8. Without the option the bytes would not be pinned to that
    // encoding.
    TCommandRun Make(const QStringList& Arguments)
    {
        return RunProgram(QStringList{"make", "--encoding", "utf-8"} + Arguments, root);
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, which could do nothing without
        // the folder. The check also precedes canonicalPath(), which gives an empty string for a
        // path that does not exist.
        QVERIFY(dir.isValid());
        root = QDir(dir.path()).canonicalPath();
        // The sites are made once and shared by the tests. linksOverPlaces leaves its copies in
        // them, so no test should count on a site holding only what was made here.
        MakeSites(root, MovieFixture(QStringLiteral("video-qcelp.amc")));
    }

    // Every kind of link over pages and movies beside, below and above each other, on the
    // direct page (the movie where it lies) and on the copy page (copied into its folder). The
    // movie's content is given, so that no reader runs for it.
    void linksOverPlaces()
    {
        // Tags are collected over the whole loop and resolved together at its end, each with the
        // address of its page and the address its link has to reach.
        QList<TLinkCase> cases;
        const QStringList given{"--force", "--sound", "qcelp", "--picture", "yes"};
        for (const TSitePlace& place : SitePlaces()) {
            const TCommandRun direct =
                Make(SiteOptions(place.Site, place.Kind) + given
                     + QStringList{"-p", Site(place.Site, place.Page), Site(place.Site, place.Movie)});
            QVERIFY2(direct.Exit == 0, qPrintable(place.Name + QStringLiteral(": ") + direct.Err));
            const QString tag = QString::fromUtf8(direct.Out);
            QCOMPARE(LinkOf(tag), place.Link);
            cases.append({QString::fromUtf8(place.Name), tag, PageAddress(place.Site, place.Page),
                          MovieAddress(place.Site, place.Movie)});

            // The copy page: a movie from elsewhere copied into the folder (its relative links
            // are today's, which tst_CommandLine covers).
            if (place.Kind == TLinkKind::lkRelative)
                continue;
            // Keeps all but the last section, with its slash: "movies/clip.amc" gives "movies/". A
            // movie lying directly in the site's root gives an empty string, and Site() then names
            // the root as the copy folder.
            const QString folder = place.Movie.section(QLatin1Char('/'), 0, -2, QString::SectionIncludeTrailingSep);
            // The list has grown since the last copy, so each name is new and the check for the
            // file below can only be met by this run. If the first place is not relative, its
            // direct case makes the size 1 and the name "copy 1.amc"; the copied case makes 2, the
            // next direct one 3, and the next such copy is "copy 3.amc".
            const QString name = QStringLiteral("copy ") + QString::number(cases.size()) + QStringLiteral(".amc");
            const TCommandRun copied =
                Make(SiteOptions(place.Site, place.Kind) + given
                     + QStringList{"-p", Site(place.Site, place.Page), "-c", Site(place.Site, folder), "-n", name,
                                   MovieFixture(QStringLiteral("video-qcelp.amc"))});
            QVERIFY2(copied.Exit == 0, qPrintable(copied.Err));
            QVERIFY(QFileInfo::exists(Site(place.Site, folder + name)));
            const QString copyTag = QString::fromUtf8(copied.Out);
            cases.append({QString::fromUtf8(place.Name) + QStringLiteral(", copied"), copyTag,
                          PageAddress(place.Site, place.Page), MovieAddress(place.Site, folder + name)});
        }
#ifndef Q_OS_WIN
        // An empty string means that each collected link led to its movie. The copied tags have no
        // other check of their links, so on Windows their runs are judged by exit code and copied
        // file alone.
        QCOMPARE(UnresolvedLinks(cases), QString());
#endif
    }

    // A movie outside the site that holds the page's folder: the question's text fails it,
    // unless --force; nothing is copied. Without a site holding the page, as before.
    void leavingTheSite()
    {
        const QString outside = QDir::toNativeSeparators(QDir(root).filePath(OutsideMovie));
        // One arg() call fills both %1 marks, the Japanese and the English one, since QString::arg
        // replaces each occurrence of the lowest-numbered mark.
        const QString question =
            QStringLiteral("ezMovieの置き場所がサイト（%1）の外にあるため、サーバーではリンクが働きません。 "
                           "このままタグを作成しますか？ (--force で作成します) / the movie lies "
                           "outside the site %1, so the link does not work on the server; "
                           "--force makes the tag\n")
                .arg(Site(2));
        const TCommandRun asked =
            Make(SiteOptions(2, TLinkKind::lkRelative) + QStringList{"-p", Site(2, "pages/"), outside});
        QCOMPARE(asked.Exit, 1);
        QVERIFY(asked.Out.isEmpty());
        // With a single movie the message stands alone; the line counting made and failed tags is
        // expected only in whatAKindNeeds, where two movies are given.
        QCOMPARE(asked.Err, outside + QStringLiteral(": ") + question);

        // Here the source is a fixture and it is the copy folder that lies outside the site. The
        // refusal has to come before the copying, so the file must not exist afterwards.
        const QString copy = QDir::toNativeSeparators(QDir(root).filePath(QStringLiteral("private/")));
        const TCommandRun copied = Make(SiteOptions(2, TLinkKind::lkRelative)
                                        + QStringList{"-p", Site(2, "pages/"), "-c", copy, "-n", "kept out.amc",
                                                      MovieFixture(QStringLiteral("video-qcelp.amc"))});
        QCOMPARE(copied.Exit, 1);
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("kept out.amc")));

        const TCommandRun forced =
            Make(SiteOptions(2, TLinkKind::lkRelative) + QStringList{"--force", "-p", Site(2, "pages/"), outside});
        QCOMPARE(forced.Exit, 0);
        // Counted from site2/pages: one ".." reaches site2, the second reaches the root folder
        // that holds both site2 and private.
        QCOMPARE(LinkOf(QString::fromUtf8(forced.Out)), QStringLiteral("../../private/x.amc"));

        // The page outside every site given: today's link, nothing asked.
        const TCommandRun before =
            Make(SiteOptions(2, TLinkKind::lkRelative)
                 + QStringList{"-p", QDir::toNativeSeparators(root), Site(2, "movies/clip.amc")});
        // The page folder is the parent of site 2, not a folder inside it, so the site does not
        // hold the page although it holds the movie.
        QCOMPARE(before.Exit, 0);
        QCOMPARE(LinkOf(QString::fromUtf8(before.Out)), QStringLiteral("site2/movies/clip.amc"));
    }

#ifdef Q_OS_WIN
    // A root given in other letters holds the page and the movie as Windows compares names.
    void rootInOtherLetters()
    {
        // The whole path is put in capitals, not just the site's own folder. The expected link
        // still has the movie's own letters, so the root may serve for comparing but must not lend
        // its spelling to the link.
        const TCommandRun run = Make(
            {"--site-root", Site(2).toUpper(), "--link", "root", "-p", Site(2, "pages/"), Site(2, "movies/clip.amc")});
        QVERIFY2(run.Exit == 0, qPrintable(run.Err));
        QCOMPARE(LinkOf(QString::fromUtf8(run.Out)), QStringLiteral("/movies/clip.amc"));
    }
#endif

    // What a kind of link needs and lacks fails that movie with the window's message; the others go on.
    void whatAKindNeeds()
    {
        const QString outside = QDir::toNativeSeparators(QDir(root).filePath(OutsideMovie));
        const QString clip = Site(0, "movies/clip.amc");
        const TCommandRun run =
            Make(SiteOptions(0, TLinkKind::lkAbsolute) + QStringList{"-p", Site(0, "pages/"), clip, outside});
        QCOMPARE(run.Exit, 1);
        QVERIFY(run.Out.isEmpty());
        // Messages follow the order of the arguments. The site has no address for either movie,
        // yet the outside one is told only that it lies outside, so that finding takes precedence
        // over the missing address.
        QCOMPARE(run.Err,
                 clip
                     + QStringLiteral(": サイト（%1）のアドレスを登録してください / the site %1 has no address: "
                                      "give it with --site-address\n")
                           .arg(Site(0))
                     + outside
                     + QStringLiteral(": ezMovieファイルをサイト（%1）の中から選択してください / the movie is "
                                      "outside the site %1\n")
                           .arg(Site(0))
                     + QStringLiteral("タグ 0 件を作成、失敗 2 件 / 0 tags made, 2 failed\n"));

        // Neither SiteOptions nor --site-root is used, so a root link is asked for with no site
        // known at all.
        const TCommandRun noSite = Make({"--link", "root", "-p", Site(1, "pages/"), Site(1, "clip.amc")});
        QCOMPARE(noSite.Exit, 1);
        QCOMPARE(noSite.Err,
                 Site(1, "clip.amc")
                     + QStringLiteral(": htmlディレクトリを含むサイトを登録してください / no site holds the "
                                      "page folder: give its root with --site-root\n"));
        const TCommandRun copyOutside = Make(SiteOptions(1, TLinkKind::lkRoot)
                                             + QStringList{"-p", Site(1, "pages/"), "-c",
                                                           QDir::toNativeSeparators(root + QStringLiteral("/private")),
                                                           MovieFixture(QStringLiteral("video-qcelp.amc"))});
        QCOMPARE(copyOutside.Exit, 1);
        // Only the message is looked for within Err; what stands before its colon is left open.
        QVERIFY2(copyOutside.Err.contains(QStringLiteral(": ezMovieディレクトリをサイト（%1）の中に選択してください / "
                                                         "the movie folder is outside the site %1\n")
                                              .arg(Site(1))),
                 qPrintable(copyOutside.Err));
    }

    void usageErrors_data()
    {
        // The rows stream plain literals into these columns; Qt Test stores a const char* as a
        // QString read as UTF-8, which keeps the Japanese text intact.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("address without root")
            << QStringList{"--site-address", "https://example.jp/"}
            << "--site-address は --site-root と使います / --site-address goes with --site-root";
        QTest::newRow("no such root") << QStringList{"--site-root", "nowhere"}
                                      << "フォルダがありません / no such folder: nowhere";
        // site1 is an existing folder, so the run gets past the check of the root and fails on the
        // address.
        QTest::newRow("not http") << QStringList{"--site-root", "site1", "--site-address", "ftp://example.jp/"}
                                  << "アドレスは http:// か https:// で始めてください: ftp://example.jp/ / the address "
                                     "must begin with http:// or https://";
        QTest::newRow("query") << QStringList{"--site-root", "site1", "--site-address", "https://example.jp/?a"}
                               << "アドレスに「?」や「#」以降は付けられません: https://example.jp/?a / the address may "
                                  "not hold a query (?) or a fragment (#)";
        QTest::newRow("kind") << QStringList{"--link", "page"}
                              << "--link は relative、root、absolute のどれかです / --link takes relative, root or "
                                 "absolute";
    }
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // A page folder and a movie are added to each row, so the option under test is the only
        // thing wrong with the command line.
        const TCommandRun run = Make(arguments + QStringList{"-p", "site1/pages", "site1/clip.amc"});
        // Exit code 2 marks a command line that cannot be used, apart from the 1 that the other
        // tests expect when a movie fails.
        QCOMPARE(run.Exit, 2);
        QCOMPARE(run.Err, QStringLiteral("verandel make: ") + message + Usage);
        QVERIFY(run.Out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandLineSites)
#include "tst_CommandLineSites.moc"
