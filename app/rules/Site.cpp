#include "app/rules/Site.h"

#include <QDir>
#include <QUrl>
#include <variant>

#include "platform/system/NativePath.h"
#include "platform/system/Sjis.h"

namespace verandel {

namespace {

TSiteAddressCheck Refused(const char16_t* Error, const char* English)
{
    return {QString(), QString::fromUtf16(Error), QString::fromLatin1(English)};
}

// The address with its final "/", or an error.
std::variant<TSiteAddressCheck, QUrl> ParseAddress(const QString& Text)
{
    QUrl Url(Text.trimmed(), QUrl::TolerantMode);
    const QString Scheme = Url.scheme();
    if (Scheme != QLatin1String("http") && Scheme != QLatin1String("https"))
        return Refused(u"アドレスは http:// か https:// で始めてください",
                       "the address must begin with http:// or https://");
    if (!Url.isValid() || Url.host(QUrl::FullyEncoded).isEmpty())
        return Refused(u"アドレスが正しくありません", "not a web address");
    if (!Url.userInfo().isEmpty())
        return Refused(u"アドレスに利用者名やパスワードは入れられません",
                       "the address may not hold a user name or password");
    if (Url.hasQuery() || Url.hasFragment())
        return Refused(u"アドレスに「?」や「#」以降は付けられません",
                       "the address may not hold a query (?) or a fragment (#)");
    QString Path = Url.path(QUrl::FullyDecoded);
    if (!ToSjis(Path))
        return Refused(u"アドレスにShift_JISで表せない文字が含まれています",
                       "the address holds characters outside Shift_JIS");
    if (!Url.path().endsWith(QLatin1Char('/')))
        Url.setPath(Url.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::StrictMode);
    return Url;
}

} // namespace

TSiteAddressCheck NormalizeSiteAddress(const QString& Text)
{
    if (Text.trimmed().isEmpty())
        return {};
    const auto Parsed = ParseAddress(Text);
    if (const auto* Error = std::get_if<TSiteAddressCheck>(&Parsed))
        return *Error;
    return {std::get<QUrl>(Parsed).toString(QUrl::EncodeSpaces), QString(), QString()};
}

QString SiteRootPath(const QString& Folder)
{
    QString Root = QDir::toNativeSeparators(Folder);
    while (Root.endsWith(NativeSeparator()) && Root.size() > 1)
        Root.chop(1);
    return Root.endsWith(NativeSeparator()) ? Root : Root + NativeSeparator();
}

bool SiteHolds(const TSite& Site, const QString& Path)
{
    return !Site.Root.isEmpty() && NativePathStartsWith(Path, Site.Root);
}

bool SameSiteRoot(const QString& A, const QString& B)
{
    return A.size() == B.size() && NativePathStartsWith(A, B);
}

qsizetype SiteHolding(const QList<TSite>& Sites, const QString& Folder)
{
    qsizetype Found = -1;
    for (qsizetype I = 0; I < Sites.size(); ++I)
        if (SiteHolds(Sites[I], Folder) && (Found < 0 || Sites[I].Root.size() > Sites[Found].Root.size()))
            Found = I;
    return Found;
}

std::optional<TSiteAddress> SiteAddressParts(const QString& Address)
{
    if (Address.isEmpty())
        return TSiteAddress{};
    const auto Parsed = ParseAddress(Address);
    const QUrl* Url = std::get_if<QUrl>(&Parsed);
    if (!Url)
        return std::nullopt;
    // The host as the server's name is looked up (an international name in its ASCII form);
    // the path decoded, as the tag's other paths are: the link is escaped when it is composed.
    const QString Origin = Url->adjusted(QUrl::RemovePath | QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
    return TSiteAddress{Origin.toStdString(), *ToSjis(Url->path(QUrl::FullyDecoded))};
}

} // namespace verandel
