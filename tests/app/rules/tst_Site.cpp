#include <QTest>

#include "app/rules/Site.h"

using namespace verandel;

namespace {

// A path of the system from one written with "/": "C:\srv\www\" on Windows for "/srv/www/".
QString P(const QString& Path)
{
#ifdef Q_OS_WIN
    QString native = Path;
    return QStringLiteral("C:") + native.replace(QLatin1Char('/'), QLatin1Char('\\'));
#else
    return Path;
#endif
}

} // namespace

class TestSite : public QObject {
    Q_OBJECT

private slots:
    void normalisedAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::newRow("final / added") << "https://example.jp"
                                       << "https://example.jp/";
        QTest::newRow("scheme and host in lower case") << "HTTPS://Example.JP/~user"
                                                       << "https://example.jp/~user/";
        QTest::newRow("kept as it is") << "https://example.jp/~user/"
                                       << "https://example.jp/~user/";
        QTest::newRow("blanks around") << "  http://example.jp/a/  "
                                       << "http://example.jp/a/";
        QTest::newRow("port") << "http://example.jp:8080/site"
                              << "http://example.jp:8080/site/";
        QTest::newRow("Japanese path") << "https://example.jp/動画"
                                       << "https://example.jp/動画/";
        QTest::newRow("escaped Japanese path") << "https://example.jp/%E5%8B%95%E7%94%BB/"
                                               << "https://example.jp/動画/";
        QTest::newRow("blank in the path") << "https://example.jp/my site"
                                           << "https://example.jp/my%20site/";
        QTest::newRow("international host") << "https://例え.jp/"
                                            << "https://例え.jp/";
        QTest::newRow("blank text: no address") << "   "
                                                << "";
    }
    void normalisedAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, address);
        const TSiteAddressCheck check = NormalizeSiteAddress(typed);
        QCOMPARE(check.Error, QString());
        QCOMPARE(check.Address, address);
        // What is normalised stays so.
        QCOMPARE(NormalizeSiteAddress(check.Address).Address, address);
    }

    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        const QString scheme = QStringLiteral("アドレスは http:// か https:// で始めてください");
        const QString wrong = QStringLiteral("アドレスが正しくありません");
        const QString query = QStringLiteral("アドレスに「?」や「#」以降は付けられません");
        QTest::newRow("no scheme") << "example.jp/~user/" << scheme;
        QTest::newRow("ftp") << "ftp://example.jp/" << scheme;
        QTest::newRow("file") << "file:///srv/www/" << scheme;
        QTest::newRow("javascript") << "javascript:alert(1)" << scheme;
        QTest::newRow("no host") << "https:///x/" << wrong;
        QTest::newRow("scheme alone") << "https://" << wrong;
        QTest::newRow("blank in the host") << "https://ex ample.jp/" << wrong;
        QTest::newRow("query") << "https://example.jp/?a=1" << query;
        QTest::newRow("empty query") << "https://example.jp/?" << query;
        QTest::newRow("fragment") << "https://example.jp/#top" << query;
        QTest::newRow("user and password")
            << "https://user:secret@example.jp/" << QStringLiteral("アドレスに利用者名やパスワードは入れられません");
        QTest::newRow("outside Shift_JIS")
            << "https://example.jp/한국/" << QStringLiteral("アドレスにShift_JISで表せない文字が含まれています");
    }
    void refusedAddresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        const TSiteAddressCheck check = NormalizeSiteAddress(typed);
        QCOMPARE(check.Error, error);
        QVERIFY(!check.English.isEmpty());
        QVERIFY(check.Address.isEmpty());
        QVERIFY(!SiteAddressParts(typed));
    }

    // The origin in the form a server's name is looked up by, the path decoded as the tag's
    // other paths are (the link escapes it when the tag is composed).
    void addressParts()
    {
        const auto plain = SiteAddressParts(QStringLiteral("https://example.jp/"));
        QVERIFY(plain);
        QCOMPARE(plain->Origin, std::string("https://example.jp"));
        QCOMPARE(plain->Path, std::string("/"));
        const auto port = SiteAddressParts(QStringLiteral("http://example.jp:8080/my%20site/"));
        QVERIFY(port);
        QCOMPARE(port->Origin, std::string("http://example.jp:8080"));
        QCOMPARE(port->Path, std::string("/my site/"));
        const auto idn = SiteAddressParts(QStringLiteral("https://例え.jp/動画/"));
        QVERIFY(idn);
        QCOMPARE(idn->Origin, std::string("https://xn--r8jz45g.jp"));
        QCOMPARE(idn->Path, std::string("/\x93\xae\x89\xe6/")); // 動画 in CP932
        const auto none = SiteAddressParts(QString());
        QVERIFY(none && none->Origin.empty() && none->Path.empty());
    }

    void rootPaths()
    {
        QCOMPARE(SiteRootPath(P("/srv/www")), P("/srv/www/"));
        QCOMPARE(SiteRootPath(P("/srv/www/")), P("/srv/www/"));
        QCOMPARE(SiteRootPath(P("/srv/www//")), P("/srv/www/"));
        // Written with "/" in a file edited by hand.
        QCOMPARE(SiteRootPath(P("/srv/www").replace(QLatin1Char('\\'), QLatin1Char('/'))), P("/srv/www/"));
#ifdef Q_OS_WIN
        QCOMPARE(SiteRootPath(QStringLiteral("D:\\")), QStringLiteral("D:\\"));
        QCOMPARE(SiteRootPath(QStringLiteral("D:")), QStringLiteral("D:\\"));
#else
        QCOMPARE(SiteRootPath(QStringLiteral("/")), QStringLiteral("/"));
#endif
    }

    // The deepest root that holds the folder; a name that only begins like a root's is outside.
    void holdingSite_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("site");
        QTest::newRow("in the outer site") << P("/srv/www/pages/") << 0;
        QTest::newRow("the root itself") << P("/srv/www/") << 0;
        QTest::newRow("in the nested site") << P("/srv/www/user/pages/") << 2;
        QTest::newRow("the nested root") << P("/srv/www/user/") << 2;
        QTest::newRow("a name that begins like the root") << P("/srv/website/") << -1;
        QTest::newRow("above every root") << P("/srv/") << -1;
        QTest::newRow("elsewhere") << P("/home/u/") << -1;
        QTest::newRow("the other site") << P("/home/shop/a/") << 1;
#ifdef Q_OS_WIN
        QTest::newRow("letter case, as Windows compares it") << QStringLiteral("c:\\SRV\\Www\\User\\Ｐａｇｅ\\") << 2;
        QTest::newRow("another drive") << QStringLiteral("D:\\srv\\www\\") << -1;
#else
        QTest::newRow("letter case counts") << QStringLiteral("/srv/WWW/pages/") << -1;
#endif
    }
    void holdingSite()
    {
        QFETCH(QString, folder);
        QFETCH(int, site);
        const QList<TSite> sites = {{P("/srv/www/"), QString()},
                                    {P("/home/shop/"), QStringLiteral("https://shop.example.jp/")},
                                    {P("/srv/www/user/"), QStringLiteral("https://example.jp/~user/")}};
        QCOMPARE(SiteHolding(sites, folder), qsizetype(site));
        // The order of the list does not decide.
        const QList<TSite> reversed = {sites[2], sites[1], sites[0]};
        QCOMPARE(SiteHolding(reversed, folder), qsizetype(site < 0 ? -1 : 2 - site));
    }

    void sameRoot()
    {
        QVERIFY(SameSiteRoot(P("/srv/www/"), P("/srv/www/")));
        QVERIFY(!SameSiteRoot(P("/srv/www/"), P("/srv/www/user/")));
#ifdef Q_OS_WIN
        QVERIFY(SameSiteRoot(QStringLiteral("C:\\Srv\\WWW\\"), QStringLiteral("c:\\srv\\www\\")));
#else
        QVERIFY(!SameSiteRoot(QStringLiteral("/srv/WWW/"), QStringLiteral("/srv/www/")));
#endif
    }
};

QTEST_GUILESS_MAIN(TestSite)
#include "tst_Site.moc"
