/*
 * Feeds links, page folders and site addresses to ResolveLink and SiteUrlOf and compares what
 * comes back. resolve_data holds a table, and QtTest calls resolve once for each of its rows: the
 * address becomes an optional site through SiteUrlOf, the page's folder a list of names, and both
 * go into ResolveLink with the link. The kind expected decides which fields of the result are
 * compared. folders and siteAddresses work on fixed values, and no state is shared between the
 * tests.
 */
#include <QTest>

#include "app/check/SiteLinks.h"

using namespace verandel;

// addColumn and QFETCH hand the enum over as a Qt meta type; the macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(TLinkTarget::TKind)

// Links resolved as a browser resolves them from the page's address, down to the names of the
// files they fetch below the site's root.
class TestSiteLinks : public QObject {
    Q_OBJECT
private slots:
    // Each row streams its values in the order of the columns and with their types, or QtTest
    // aborts on the mismatch.
    void resolve_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page"); // the page's folder below the root
        QTest::addColumn<QString>("address"); // the site's, empty for none
        QTest::addColumn<TLinkTarget::TKind>("kind");
        QTest::addColumn<QString>("path"); // below the root, or what is shown
        QTest::addColumn<bool>("climbed");

        const auto inSite = TLinkTarget::lkInSite;
        QTest::newRow("beside") << "clip.amc"
                                << "pages"
                                << "" << inSite << "pages/clip.amc" << false;
        QTest::newRow("up a folder") << "../movies/clip.amc"
                                     << "pages/sub"
                                     << "" << inSite << "pages/movies/clip.amc" << false;
        QTest::newRow("from the root") << "/movies/clip.amc"
                                       << "pages/sub"
                                       << "" << inSite << "movies/clip.amc" << false;
        // The first .. drops pages, the second finds nothing left to drop; the path stays at the
        // root and climbed records it.
        QTest::newRow("above the root stays at it") << "../../movies/clip.amc"
                                                    << "pages"
                                                    << "" << inSite << "movies/clip.amc" << true;
        // D: comes after the .. parts, so it is an ordinary folder name here and not a scheme,
        // unlike in the drive letter row below.
        QTest::newRow("a drive written by an older make") << "../../D:/clips/clip.amc"
                                                          << ""
                                                          << "" << inSite << "D:/clips/clip.amc" << true;
        QTest::newRow("dots and doubled slashes") << "./a//./b/../clip.amc"
                                                  << ""
                                                  << "" << inSite << "a/clip.amc" << false;
        QTest::newRow("percent-decoded as UTF-8") << "%E5%8B%95%E7%94%BB/a%20b.amc"
                                                  << ""
                                                  << "" << inSite << "動画/a b.amc" << false;
        QTest::newRow("characters as they are") << "動画/clip.amc"
                                                << ""
                                                << "" << inSite << "動画/clip.amc" << false;
        // The escapes, in either letter case, count as .. and drop sub; climbed stays false
        // because there was a folder to leave.
        QTest::newRow("%2e%2e is ..") << "sub/%2e%2E/clip.amc"
                                      << ""
                                      << "" << inSite << "clip.amc" << false;
        QTest::newRow("query and fragment") << "clip.amc?v=2#t"
                                            << "p"
                                            << "" << inSite << "p/clip.amc" << false;
        QTest::newRow("backslash as slash") << "movies\\clip.amc"
                                            << ""
                                            << "" << inSite << "movies/clip.amc" << false;
        QTest::newRow("blanks and line breaks") << " \tmov\nies/clip.amc \r\n"
                                                << ""
                                                << "" << inSite << "movies/clip.amc" << false;
        // The host is compared without regard to case and the site's path ~user is cut off; the
        // page's folder plays no part.
        QTest::newRow("full address under the site's")
            << "https://Example.JP/~user/movies/clip.amc"
            << "pages"
            << "https://example.jp/~user/" << inSite << "movies/clip.amc" << false;
        QTest::newRow("http and https of the host") << "http://example.jp/clip.amc"
                                                    << ""
                                                    << "https://example.jp" << inSite << "clip.amc" << false;
        QTest::newRow("host without scheme") << "//example.jp/~user/clip.amc"
                                             << ""
                                             << "https://example.jp/~user" << inSite << "clip.amc" << false;
        QTest::newRow("from the host's root, within the site's path")
            << "/~user/m/clip.amc"
            << "p"
            << "https://example.jp/~user/" << inSite << "m/clip.amc" << false;
        // The path m/clip.amc does not begin with the site's ~user, so the file is outside the
        // site though the host is the same. Host and path are shown, where another host is shown
        // alone.
        QTest::newRow("from the host's root, outside the site's path")
            << "/m/clip.amc"
            << "p"
            << "https://example.jp/~user/" << TLinkTarget::lkOtherSite << "example.jp/m/clip.amc" << false;
        // From ~user/p the two .. lead to the host's root, one folder above the site. Nothing
        // above the host's root was asked for, so climbed is false.
        QTest::newRow("climbing out of the site's path")
            << "../../x.amc"
            << "p"
            << "https://example.jp/~user/" << TLinkTarget::lkOtherSite << "example.jp/x.amc" << false;
        QTest::newRow("another host") << "https://cdn.example.jp/clip.amc"
                                      << ""
                                      << "https://example.jp/" << TLinkTarget::lkOtherSite << "cdn.example.jp" << false;
        QTest::newRow("another port") << "http://example.jp:8080/clip.amc"
                                      << ""
                                      << "http://example.jp/" << TLinkTarget::lkOtherSite << "example.jp:8080" << false;
        QTest::newRow("a full address, no site address") << "https://example.jp/clip.amc"
                                                         << ""
                                                         << "" << TLinkTarget::lkNoAddress << "example.jp" << false;
        QTest::newRow("file scheme") << "file:///home/u/clip.amc"
                                     << ""
                                     << "" << TLinkTarget::lkNotWeb << "file:" << false;
        QTest::newRow("drive letter") << "C:/site/clip.amc"
                                      << ""
                                      << "" << TLinkTarget::lkNotWeb << "c:" << false;
        QTest::newRow("empty") << "  "
                               << ""
                               << "" << TLinkTarget::lkEmpty << "" << false;
        QTest::newRow("fragment alone") << "#top"
                                        << ""
                                        << "" << TLinkTarget::lkNotWeb << "?" << false;
        // Decoded, the %2F would put a slash inside one name, which no file name can hold; the
        // link is shown undecoded.
        QTest::newRow("a slash in a name") << "a%2Fb.amc"
                                           << ""
                                           << "" << TLinkTarget::lkBadName << "a%2Fb.amc" << false;
        QTest::newRow("a NUL in a name") << "a%00.amc"
                                         << ""
                                         << "" << TLinkTarget::lkBadName << "a%00.amc" << false;
    }

    void resolve()
    {
        QFETCH(QString, link);
        QFETCH(QString, page);
        QFETCH(QString, address);
        QFETCH(TLinkTarget::TKind, kind);
        QFETCH(QString, path);
        QFETCH(bool, climbed);
        std::optional<TSiteUrl> site;
        if (!address.isEmpty()) {
            site = SiteUrlOf(address);
            QVERIFY(site);
        }
        // SkipEmptyParts turns an empty page into an empty list, which is the root; otherwise the
        // split would give one empty name.
        const TLinkTarget target = ResolveLink(link, page.split(QLatin1Char('/'), Qt::SkipEmptyParts), site);
        QCOMPARE(target.Kind, kind);
        if (kind == TLinkTarget::lkInSite) {
            QCOMPARE(target.Path.join(QLatin1Char('/')), path);
            QVERIFY(!target.Folder);
        } else {
            QCOMPARE(target.Shown, path);
        }
        QCOMPARE(target.Climbed, climbed);
    }

    // A link that ends in a folder fetches no movie.
    void folders()
    {
        // From the folder p these end in p/movies, p/movies, p and the root: a trailing slash, a
        // last . or .. and a bare slash each mean a folder.
        for (const char* link : {"movies/", "movies/.", "movies/..", "/"}) {
            const TLinkTarget target = ResolveLink(QLatin1String(link), {QStringLiteral("p")}, std::nullopt);
            QCOMPARE(target.Kind, TLinkTarget::lkInSite);
            QVERIFY2(target.Folder, link);
        }
    }

    // The addresses verandel make takes, and its words for the others; a blank one is none.
    void siteAddresses()
    {
        const auto site = SiteUrlOf(QStringLiteral("https://Example.jp:8443/~user"));
        QVERIFY(site);
        QCOMPARE(site->Scheme, QStringLiteral("https"));
        QCOMPARE(site->Host, QStringLiteral("example.jp"));
        QCOMPARE(site->Port, 8443);
        QCOMPARE(site->Path, QStringList{QStringLiteral("~user")});
        // In turn: a scheme other than http and https, no scheme, no host, a query, a fragment.
        // Each has to fill in both messages.
        for (const char* bad :
             {"ftp://example.jp/", "example.jp", "https://", "https://example.jp/?a=1", "https://example.jp/#top"}) {
            QString japanese, english;
            QVERIFY2(!SiteUrlOf(QLatin1String(bad), &japanese, &english), bad);
            QVERIFY(!japanese.isEmpty() && !english.isEmpty());
        }
        QString japanese;
        // No site and no message: this is how a blank address differs from a wrong one, for which
        // the message is filled in.
        QVERIFY(!SiteUrlOf(QStringLiteral("  "), &japanese));
        QVERIFY(japanese.isEmpty());
    }
};

// This main makes a QCoreApplication, so the tests run without a display. The .moc file is
// included because a class with Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSiteLinks)
#include "tst_SiteLinks.moc"
