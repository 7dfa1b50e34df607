/*
 * Turns typed web addresses and folders into one fixed spelling and finds which registered site
 * holds a path. NormalizeSiteAddress and SiteAddressParts both go through ParseAddress, so what
 * the first refuses gives no parts in the second. The folder comparisons are prefix tests, and
 * they rely on roots ending in one separator, as SiteRootPath leaves them.
 */
#include "app/rules/Site.h"

#include <QDir>
#include <QUrl>
#include <variant>

#include "platform/system/NativePath.h"
#include "platform/system/Sjis.h"

namespace verandel {

namespace {

// An empty Address beside a filled Error marks a refusal; for blank text all three strings are
// empty.
TSiteAddressCheck Refused(const char16_t* Error, const char* English)
{
    return {QString(), QString::fromUtf16(Error), QString::fromLatin1(English)};
}

// The address with its final "/", or an error.
std::variant<TSiteAddressCheck, QUrl> ParseAddress(const QString& Text)
{
    QUrl url(Text.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Refused(u"アドレスは http:// か https:// で始めてください",
                       "the address must begin with http:// or https://");
    if (!url.isValid() || url.host(QUrl::FullyEncoded).isEmpty())
        return Refused(u"アドレスが正しくありません", "not a web address");
    if (!url.userInfo().isEmpty())
        return Refused(u"アドレスに利用者名やパスワードは入れられません",
                       "the address may not hold a user name or password");
    if (url.hasQuery() || url.hasFragment())
        return Refused(u"アドレスに「?」や「#」以降は付けられません",
                       "the address may not hold a query (?) or a fragment (#)");
    QString path = url.path(QUrl::FullyDecoded);
    // Judged decoded, so that an escape counts as the character it stands for and not as plain
    // ASCII.
    if (!ToSjis(path))
        return Refused(u"アドレスにShift_JISで表せない文字が含まれています",
                       "the address holds characters outside Shift_JIS");
    // "/~user" becomes "/~user/" and an empty path "/". The path goes back in its encoded form
    // under StrictMode, which keeps "%25" as it is; taken as decoded text it would turn into
    // "%2525".
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::StrictMode);
    return url;
}

} // namespace

TSiteAddressCheck NormalizeSiteAddress(const QString& Text)
{
    if (Text.trimmed().isEmpty())
        return {};
    const auto parsed = ParseAddress(Text);
    if (const auto* error = std::get_if<TSiteAddressCheck>(&parsed))
        return *error;
    return {std::get<QUrl>(parsed).toString(QUrl::EncodeSpaces), QString(), QString()};
}

QString SiteRootPath(const QString& Folder)
{
    QString root = QDir::toNativeSeparators(Folder);
    // "/srv/www//" is cut to "/srv/www" and gets one separator back; the size test keeps a bare
    // "/" from being cut to nothing.
    while (root.endsWith(NativeSeparator()) && root.size() > 1)
        root.chop(1);
    return root.endsWith(NativeSeparator()) ? root : root + NativeSeparator();
}

bool SiteHolds(const TSite& Site, const QString& Path)
{
    // The root's final separator is what keeps "/srv/www/" from holding "/srv/www2/a". An empty
    // root has no text to reject a path by, so it is ruled out first.
    return !Site.Root.isEmpty() && NativePathStartsWith(Path, Site.Root);
}

bool SameSiteRoot(const QString& A, const QString& B)
{
    return A.size() == B.size() && NativePathStartsWith(A, B);
}

qsizetype SiteHolding(const QList<TSite>& Sites, const QString& Folder)
{
    qsizetype found = -1;
    // All roots that hold Folder are beginnings of the same path, so the longest is the deepest:
    // for "/srv/www/a/", "/srv/www/" wins over "/srv/". Between equal lengths the earlier entry
    // stays.
    for (qsizetype i = 0; i < Sites.size(); ++i)
        if (SiteHolds(Sites[i], Folder) && (found < 0 || Sites[i].Root.size() > Sites[found].Root.size()))
            found = i;
    return found;
}

std::optional<TSiteAddress> SiteAddressParts(const QString& Address)
{
    // Answered before ParseAddress, which would refuse empty text for its missing scheme.
    if (Address.isEmpty())
        return TSiteAddress{};
    const auto parsed = ParseAddress(Address);
    const QUrl* url = std::get_if<QUrl>(&parsed);
    if (!url)
        return std::nullopt;
    // The host as the server's name is looked up (an international name in its ASCII form);
    // the path decoded, as the tag's other paths are: the link is escaped when it is composed.
    const QString origin = url->adjusted(QUrl::RemovePath | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
    // ToSjis can be dereferenced because ParseAddress has already converted this path; at most a
    // "/" was added since.
    return TSiteAddress{origin.toStdString(), *ToSjis(url->path(QUrl::FullyDecoded))};
}

} // namespace verandel
