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

const QString Usage = QStringLiteral("\n使い方 / usage: verandel make --help\n");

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
    QString root;

    // The folder or file Path below the site, as the system names it.
    QString Site(int Site, const QString& Path = QString()) const
    {
        return QDir::toNativeSeparators(SiteFolder(root, Site) + Path);
    }

    // The site's options for a run.
    QStringList SiteOptions(int Site, TLinkKind Kind) const
    {
        QStringList Options{"--site-root", this->Site(Site), "--link", KindName(Kind)};
        if (!SiteAddresses[Site].isEmpty())
            Options << "--site-address" << SiteAddresses[Site];
        return Options;
    }

    TCommandRun Make(const QStringList& Arguments)
    {
        return RunProgram(QStringList{"make", "--encoding", "utf-8"} + Arguments, root);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        root = QDir(dir.path()).canonicalPath();
        MakeSites(root, MovieFixture(QStringLiteral("video-qcelp.amc")));
    }

    // Every kind of link over pages and movies beside, below and above each other, on the
    // direct page (the movie where it lies) and on the copy page (copied into its folder). The
    // movie's content is given, so that no reader runs for it.
    void linksOverPlaces()
    {
        QList<TLinkCase> Cases;
        const QStringList Given{"--force", "--sound", "qcelp", "--picture", "yes"};
        for (const TSitePlace& Place : SitePlaces()) {
            const TCommandRun Direct =
                Make(SiteOptions(Place.Site, Place.Kind) + Given
                     + QStringList{"-p", Site(Place.Site, Place.Page), Site(Place.Site, Place.Movie)});
            QVERIFY2(Direct.Exit == 0, qPrintable(Place.Name + QStringLiteral(": ") + Direct.Err));
            const QString Tag = QString::fromUtf8(Direct.Out);
            QCOMPARE(LinkOf(Tag), Place.Link);
            Cases.append({QString::fromUtf8(Place.Name), Tag, PageAddress(Place.Site, Place.Page),
                          MovieAddress(Place.Site, Place.Movie)});

            // The copy page: a movie from elsewhere copied into the folder (its relative links
            // are today's, which tst_CommandLine covers).
            if (Place.Kind == TLinkKind::lkRelative)
                continue;
            const QString Folder = Place.Movie.section(QLatin1Char('/'), 0, -2, QString::SectionIncludeTrailingSep);
            const QString Name = QStringLiteral("copy ") + QString::number(Cases.size()) + QStringLiteral(".amc");
            const TCommandRun Copied =
                Make(SiteOptions(Place.Site, Place.Kind) + Given
                     + QStringList{"-p", Site(Place.Site, Place.Page), "-c", Site(Place.Site, Folder), "-n", Name,
                                   MovieFixture(QStringLiteral("video-qcelp.amc"))});
            QVERIFY2(Copied.Exit == 0, qPrintable(Copied.Err));
            QVERIFY(QFileInfo::exists(Site(Place.Site, Folder + Name)));
            const QString CopyTag = QString::fromUtf8(Copied.Out);
            Cases.append({QString::fromUtf8(Place.Name) + QStringLiteral(", copied"), CopyTag,
                          PageAddress(Place.Site, Place.Page), MovieAddress(Place.Site, Folder + Name)});
        }
#ifndef Q_OS_WIN
        QCOMPARE(UnresolvedLinks(Cases), QString());
#endif
    }

    // A movie outside the site that holds the page's folder: the question's text fails it,
    // unless --force; nothing is copied. Without a site holding the page, as before.
    void leavingTheSite()
    {
        const QString Outside = QDir::toNativeSeparators(QDir(root).filePath(OutsideMovie));
        const QString Question =
            QStringLiteral("ezMovieの置き場所がサイト（%1）の外にあるため、サーバーではリンクが働きません。 "
                           "このままタグを作成しますか？ (--force で作成します) / the movie lies "
                           "outside the site %1, so the link does not work on the server; "
                           "--force makes the tag\n")
                .arg(Site(2));
        const TCommandRun Asked =
            Make(SiteOptions(2, TLinkKind::lkRelative) + QStringList{"-p", Site(2, "pages/"), Outside});
        QCOMPARE(Asked.Exit, 1);
        QVERIFY(Asked.Out.isEmpty());
        QCOMPARE(Asked.Err, Outside + QStringLiteral(": ") + Question);

        const QString Copy = QDir::toNativeSeparators(QDir(root).filePath(QStringLiteral("private/")));
        const TCommandRun Copied = Make(SiteOptions(2, TLinkKind::lkRelative)
                                        + QStringList{"-p", Site(2, "pages/"), "-c", Copy, "-n", "kept out.amc",
                                                      MovieFixture(QStringLiteral("video-qcelp.amc"))});
        QCOMPARE(Copied.Exit, 1);
        QVERIFY(!QFileInfo::exists(Copy + QStringLiteral("kept out.amc")));

        const TCommandRun Forced =
            Make(SiteOptions(2, TLinkKind::lkRelative) + QStringList{"--force", "-p", Site(2, "pages/"), Outside});
        QCOMPARE(Forced.Exit, 0);
        QCOMPARE(LinkOf(QString::fromUtf8(Forced.Out)), QStringLiteral("../../private/x.amc"));

        // The page outside every site given: today's link, nothing asked.
        const TCommandRun Before =
            Make(SiteOptions(2, TLinkKind::lkRelative)
                 + QStringList{"-p", QDir::toNativeSeparators(root), Site(2, "movies/clip.amc")});
        QCOMPARE(Before.Exit, 0);
        QCOMPARE(LinkOf(QString::fromUtf8(Before.Out)), QStringLiteral("site2/movies/clip.amc"));
    }

#ifdef Q_OS_WIN
    // A root given in other letters holds the page and the movie as Windows compares names.
    void rootInOtherLetters()
    {
        const TCommandRun Run = Make(
            {"--site-root", Site(2).toUpper(), "--link", "root", "-p", Site(2, "pages/"), Site(2, "movies/clip.amc")});
        QVERIFY2(Run.Exit == 0, qPrintable(Run.Err));
        QCOMPARE(LinkOf(QString::fromUtf8(Run.Out)), QStringLiteral("/movies/clip.amc"));
    }
#endif

    // What a kind of link needs and lacks fails that movie with the window's message; the others go on.
    void whatAKindNeeds()
    {
        const QString Outside = QDir::toNativeSeparators(QDir(root).filePath(OutsideMovie));
        const QString Clip = Site(0, "movies/clip.amc");
        const TCommandRun Run =
            Make(SiteOptions(0, TLinkKind::lkAbsolute) + QStringList{"-p", Site(0, "pages/"), Clip, Outside});
        QCOMPARE(Run.Exit, 1);
        QVERIFY(Run.Out.isEmpty());
        QCOMPARE(Run.Err,
                 Clip
                     + QStringLiteral(": サイト（%1）のアドレスを登録してください / the site %1 has no address: "
                                      "give it with --site-address\n")
                           .arg(Site(0))
                     + Outside
                     + QStringLiteral(": ezMovieファイルをサイト（%1）の中から選択してください / the movie is "
                                      "outside the site %1\n")
                           .arg(Site(0))
                     + QStringLiteral("タグ 0 件を作成、失敗 2 件 / 0 tags made, 2 failed\n"));

        const TCommandRun NoSite = Make({"--link", "root", "-p", Site(1, "pages/"), Site(1, "clip.amc")});
        QCOMPARE(NoSite.Exit, 1);
        QCOMPARE(NoSite.Err,
                 Site(1, "clip.amc")
                     + QStringLiteral(": htmlディレクトリを含むサイトを登録してください / no site holds the "
                                      "page folder: give its root with --site-root\n"));
        const TCommandRun CopyOutside = Make(SiteOptions(1, TLinkKind::lkRoot)
                                             + QStringList{"-p", Site(1, "pages/"), "-c",
                                                           QDir::toNativeSeparators(root + QStringLiteral("/private")),
                                                           MovieFixture(QStringLiteral("video-qcelp.amc"))});
        QCOMPARE(CopyOutside.Exit, 1);
        QVERIFY2(CopyOutside.Err.contains(QStringLiteral(": ezMovieディレクトリをサイト（%1）の中に選択してください / "
                                                         "the movie folder is outside the site %1\n")
                                              .arg(Site(1))),
                 qPrintable(CopyOutside.Err));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("address without root")
            << QStringList{"--site-address", "https://example.jp/"}
            << "--site-address は --site-root と使います / --site-address goes with --site-root";
        QTest::newRow("no such root") << QStringList{"--site-root", "nowhere"}
                                      << "フォルダがありません / no such folder: nowhere";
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
        const TCommandRun Run = Make(arguments + QStringList{"-p", "site1/pages", "site1/clip.amc"});
        QCOMPARE(Run.Exit, 2);
        QCOMPARE(Run.Err, QStringLiteral("verandel make: ") + message + Usage);
        QVERIFY(Run.Out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCommandLineSites)
#include "tst_CommandLineSites.moc"
