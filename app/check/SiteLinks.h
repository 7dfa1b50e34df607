#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace verandel {

// Where a site's root is published: http or https, a host, a port, and the path of the root,
// in decoded segments ("https://example.jp/~user/": "~user").
struct TSiteUrl {
    QString Scheme;
    QString Host; // lower case
    int Port = -1; // -1: the scheme's own
    QStringList Path;
};

// The address a user gives (--site-address, a site's address in the window), as
// NormalizeSiteAddress takes it. Empty, with Why in Japanese and English, when it is none (a
// blank text is none, without a why).
std::optional<TSiteUrl> SiteUrlOf(const QString& Url, QString* WhyJapanese = nullptr, QString* WhyEnglish = nullptr);

// What a link in a page leads to, resolved as a browser resolves it from the page's address.
struct TLinkTarget {
    enum TKind {
        lkInSite, // Path below the site's root
        lkEmpty, // nothing to fetch
        lkNotWeb, // another scheme than http and https ("file:", "mailto:", a drive "C:")
        lkNoAddress, // a full address, and the site's address is not known
        lkOtherSite, // another host, or a path outside the site's address
        lkBadName, // a name that no file can have ("%2F", "%00")
    };
    TKind Kind = lkEmpty;
    QStringList Path; // lkInSite: decoded names below the root, the last the file's
    bool Folder = false; // lkInSite: the link ends in "/" (or ".", ".."): a folder
    bool Climbed = false; // ".." went above the root of the host, where a browser stays
    QString Shown; // lkNotWeb: the scheme; lkOtherSite, lkNoAddress: the host (and port)
};

// Link is the attribute's text with its character references replaced. PageFolder: the
// decoded names of the page's folder below the root. Query and fragment do not count; "\" is
// "/" as in any http address; each name is percent-decoded as UTF-8.
TLinkTarget ResolveLink(const QString& Link, const QStringList& PageFolder, const std::optional<TSiteUrl>& Address);

} // namespace verandel
