#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "tag/SiteLink.h"

namespace verandel {

// A web site on the disk: the folder a web server publishes and, where it is known, the
// address at which the server publishes it.
struct TSite {
    QString Root; // absolute and native, with one final separator (SiteRootPath)
    QString Address; // as NormalizeSiteAddress gives it; empty when not known
    bool operator==(const TSite&) const = default;
};

// A typed address, checked: the address normalised, or why it is none (Error in Japanese,
// English for the command line's second half).
struct TSiteAddressCheck {
    QString Address; // empty for an error, and for a text of blanks, which is no address
    QString Error;
    QString English;
};

// An http:// or https:// address with a host, without a user name or password, a query or a
// fragment, whose path CP932 can write (links carry it). Normalised: scheme and host in lower
// case, "/" for an empty path and a final "/" added ("https://example.jp/~user/").
TSiteAddressCheck NormalizeSiteAddress(const QString& Text);

// A folder as a site's root: native separators and one final separator.
QString SiteRootPath(const QString& Folder);

// Whether the site's root holds Path (a folder with its final separator, or a file), names
// compared as the system compares them (NativePathStartsWith).
bool SiteHolds(const TSite& Site, const QString& Path);
// Whether two roots name the same folder, compared so.
bool SameSiteRoot(const QString& A, const QString& B);

// The site whose root holds Folder, the deepest where several do; -1 where none does.
qsizetype SiteHolding(const QList<TSite>& Sites, const QString& Folder);

// The address as links are built from it (tag/SiteLink.h): both parts empty for no address;
// none for a text that NormalizeSiteAddress refuses.
std::optional<TSiteAddress> SiteAddressParts(const QString& Address);

} // namespace verandel
