#pragma once
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>

#include "tag/SiteLink.h"

// The places of the site tests: three sites laid out alike (site0 without an address, site1 at
// an origin, site2 under a user's path), a folder outside them, and pages and movies in them.
namespace verandel::test {

inline const QStringList SiteAddresses = {QString(), QStringLiteral("https://example.jp/"),
                                          QStringLiteral("https://example.jp/~user/")};
// Where a site without an address is served, to resolve its links from.
inline const QString StandInOrigin = QStringLiteral("https://site.invalid/");

// Below each site's root, "/" separators.
inline const QStringList SiteMovies = {QStringLiteral("movies/clip.amc"), QStringLiteral("clip.amc"),
                                       QStringLiteral("My Clips/a&b #1 100%.amc"), QStringLiteral("動画/クリップ.amc")};
inline const QStringList SitePages = {QStringLiteral("pages/"), QStringLiteral("a/b/"), QStringLiteral("ページ/"),
                                      QStringLiteral("movies/")};
// Beside the sites.
inline const QString OutsideMovie = QStringLiteral("private/x.amc");

struct TSitePlace {
    const char* Name;
    int Site;
    QString Page; // below the site's root, ending in "/"; empty: the root itself
    QString Movie; // below the site's root
    TLinkKind Kind;
    QString Link; // the data attribute of the tag
};

inline const QList<TSitePlace>& SitePlaces()
{
    using enum TLinkKind;
    const QString clip = QStringLiteral("movies/clip.amc");
    const QString named = SiteMovies[2];
    const QString escaped = QStringLiteral("My%20Clips/a%26b%20%231%20100%25.amc");
    static const QList<TSitePlace> places = {
        {"relative, beside", 2, "pages/", clip, lkRelative, "../movies/clip.amc"},
        {"root, beside, no address", 0, "pages/", clip, lkRoot, "/movies/clip.amc"},
        {"root, beside, address at the origin", 1, "pages/", clip, lkRoot, "/movies/clip.amc"},
        {"root, beside, address with a path", 2, "pages/", clip, lkRoot, "/~user/movies/clip.amc"},
        {"absolute, beside", 1, "pages/", clip, lkAbsolute, "https://example.jp/movies/clip.amc"},
        {"absolute, beside, address with a path", 2, "pages/", clip, lkAbsolute,
         "https://example.jp/~user/movies/clip.amc"},
        {"relative, below", 1, "", clip, lkRelative, "movies/clip.amc"},
        {"root, below", 2, "", clip, lkRoot, "/~user/movies/clip.amc"},
        {"relative, above", 2, "a/b/", "clip.amc", lkRelative, "../../clip.amc"},
        {"root, above", 0, "a/b/", "clip.amc", lkRoot, "/clip.amc"},
        {"absolute, above", 2, "a/b/", "clip.amc", lkAbsolute, "https://example.jp/~user/clip.amc"},
        {"relative, same folder", 1, "movies/", clip, lkRelative, "clip.amc"},
        {"relative, names escaped", 2, "ページ/", named, lkRelative, "../" + escaped},
        {"root, names escaped", 2, "ページ/", named, lkRoot, "/~user/" + escaped},
        {"absolute, names escaped", 1, "pages/", named, lkAbsolute, "https://example.jp/" + escaped},
        {"relative, Japanese names", 2, "ページ/", SiteMovies[3], lkRelative, "../動画/クリップ.amc"},
        {"absolute, Japanese names", 2, "ページ/", SiteMovies[3], lkAbsolute,
         "https://example.jp/~user/動画/クリップ.amc"},
    };
    return places;
}

inline QString SiteFolder(const QString& Folder, int Site)
{
    return QDir(Folder).filePath(QStringLiteral("site%1/").arg(Site));
}

// Lays the three sites and the folder beside them out under Folder, every movie a copy of Movie.
inline void MakeSites(const QString& Folder, const QString& Movie)
{
    QStringList files;
    for (int s = 0; s < SiteAddresses.size(); ++s) {
        for (const QString& page : SitePages)
            QDir().mkpath(SiteFolder(Folder, s) + page);
        for (const QString& movie : SiteMovies)
            files << SiteFolder(Folder, s) + movie;
    }
    files << QDir(Folder).filePath(OutsideMovie);
    for (const QString& file : files) {
        QDir().mkpath(QFileInfo(file).path());
        if (!QFile::copy(Movie, file))
            qFatal("cannot copy %s to %s", qPrintable(Movie), qPrintable(file));
    }
}

inline QString Escaped(const QString& Path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(Path, "/"));
}

// The address of a page in the folder Page of a site, and of a movie there.
inline QString PageAddress(int Site, const QString& Page)
{
    const QString base = SiteAddresses[Site].isEmpty() ? StandInOrigin : SiteAddresses[Site];
    return base + Escaped(Page) + QStringLiteral("index.html");
}
inline QString MovieAddress(int Site, const QString& Movie)
{
    const QString base = SiteAddresses[Site].isEmpty() ? StandInOrigin : SiteAddresses[Site];
    return base + Escaped(Movie);
}

// The data attribute of a tag's text.
inline QString LinkOf(const QString& Tag)
{
    static const QRegularExpression data(QStringLiteral("^<object data=(\\S+) "));
    return data.match(Tag).captured(1);
}

struct TLinkCase {
    QString Name;
    QString Tag;
    QString Page; // the page's address
    QString Movie; // the address its link must reach
};

// What an HTML parser (html5lib, tests/support/resolve_links.py) reads of each tag's link, resolved
// from the page's address: empty when every link reaches its movie, else the lines that say
// which do not.
inline QString UnresolvedLinks(const QList<TLinkCase>& Cases)
{
    QJsonArray list;
    for (const TLinkCase& c : Cases)
        list.append(QJsonObject{{"name", c.Name}, {"tag", c.Tag}, {"page", c.Page}, {"movie", c.Movie}});
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("cannot write the cases");
    file.write(QJsonDocument(list).toJson());
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(VERANDEL_FIXTURES "/../support/resolve_links.py"), file.fileName()});
    if (!python.waitForFinished(60000))
        return QStringLiteral("python3 did not run: ") + python.errorString();
    const QString out = QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
    return python.exitCode() == 0 ? QString() : out;
}

} // namespace verandel::test
