/*
 * Turns the text of a link into names below the site's root, or into the reason it has none,
 * without looking at the disk. The site's address is first split into scheme, host, port and
 * decoded path. A link is then cleaned, loses its query, scheme and host in that order, and its
 * names are walked on a stack that starts with the address's path and the page's folder. Keeping
 * the address's path on the stack is what lets ".." leave the site and be noticed. Without an
 * address, the site's root is taken as the host's root.
 */
#include "app/check/SiteLinks.h"

#include "app/rules/Site.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace verandel {

namespace {

bool IsC0OrSpace(QChar C)
{
    // Covers the control characters and the plain space; a full-width space (U+3000) stays part of
    // the link.
    return C.unicode() <= 0x20;
}

int DefaultPort(const QString& Scheme)
{
    return Scheme == QLatin1String("https") ? 443 : 80;
}

int HexValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// A name of a path with its %XX decoded as UTF-8 bytes; empty when it cannot name a file.
std::optional<QString> DecodedName(const QString& Name)
{
    const QByteArray written = Name.toUtf8();
    QByteArray bytes;
    bytes.reserve(written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        // A "%" without two hex digits after it is kept as written: "a%20b" becomes "a b", while
        // "50%.amc" stays as it is.
        if (written[i] == '%' && i + 2 < written.size() && HexValue(written[i + 1]) >= 0
            && HexValue(written[i + 2]) >= 0) {
            bytes.append(char(HexValue(written[i + 1]) * 16 + HexValue(written[i + 2])));
            i += 2;
        } else {
            bytes.append(written[i]);
        }
    }
    if (bytes.contains('/') || bytes.contains('\0'))
        return std::nullopt;
#ifdef Q_OS_WIN
    // A web server on Windows takes the bytes as UTF-8, and "\\" as a separator.
    const QString decoded = QString::fromUtf8(bytes);
    // ResolveLink has already turned written backslashes into "/", so one found here came from
    // "%5C". The comparison refuses bytes that are not valid UTF-8, which fromUtf8 would replace
    // with another character.
    if (bytes.contains('\\') || decoded.toUtf8() != bytes)
        return std::nullopt;
#else
    // The bytes are the file's name itself.
    const QString decoded = QFile::decodeName(bytes);
    // Bytes that do not come back the same from the round trip would name a different file.
    if (QFile::encodeName(decoded) != bytes)
        return std::nullopt;
#endif
    return decoded;
}

bool IsDot(const QString& Name)
{
    return Name == QLatin1String(".");
}

bool IsDotDot(const QString& Name)
{
    return Name == QLatin1String("..");
}

struct TAuthority {
    QString Host;
    // Stays -1 where the link writes no port, which SameHost treats differently from a written 80
    // or 443.
    int Port = -1;
    bool Valid = true;
};

TAuthority AuthorityOf(const QString& Text)
{
    TAuthority a;
    QString hostPort = Text.mid(Text.lastIndexOf(QLatin1Char('@')) + 1);
    const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
    // A text that ends in "]" is an IPv6 address without a port, and its last colon belongs to the
    // address.
    if (colon >= 0 && !hostPort.endsWith(QLatin1Char(']'))) {
        const QString port = hostPort.mid(colon + 1);
        hostPort.truncate(colon);
        // "example.jp:" with nothing after the colon counts as having no port.
        if (!port.isEmpty()) {
            bool ok = false;
            a.Port = port.toInt(&ok);
            a.Valid = ok && a.Port >= 0 && a.Port <= 65535;
        }
    }
    a.Host = QUrl::fromPercentEncoding(hostPort.toUtf8()).toLower();
    a.Valid = a.Valid && !a.Host.isEmpty();
    return a;
}

bool SameHost(const TAuthority& Link, const QString& LinkScheme, const TSiteUrl& Site)
{
    if (Link.Host != Site.Host)
        return false;
    const int linkPort = Link.Port < 0 ? DefaultPort(LinkScheme) : Link.Port;
    const int sitePort = Site.Port < 0 ? DefaultPort(Site.Scheme) : Site.Port;
    // http and https of a host serve the same files where both take their own port.
    return linkPort == sitePort || (Link.Port < 0 && Site.Port < 0);
}

QString Shown(const TAuthority& A)
{
    return A.Port < 0 ? A.Host : A.Host + QLatin1Char(':') + QString::number(A.Port);
}

} // namespace

std::optional<TSiteUrl> SiteUrlOf(const QString& Url, QString* WhyJapanese, QString* WhyEnglish)
{
    // The addresses a make takes, with its words for those it refuses.
    const TSiteAddressCheck checked = NormalizeSiteAddress(Url);
    if (checked.Address.isEmpty()) {
        // Either pointer may be null, and both are written only when the address is refused.
        if (WhyJapanese)
            *WhyJapanese = checked.Error;
        if (WhyEnglish)
            *WhyEnglish = checked.English;
        return std::nullopt;
    }
    const QUrl url(checked.Address);
    TSiteUrl site;
    site.Scheme = url.scheme();
    site.Host = url.host().toLower();
    site.Port = url.port();
    // Empty parts are skipped, so "/~user/" and "/~user" both give the single name "~user".
    for (const QString& name : url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        site.Path << name;
    return site;
}

TLinkTarget ResolveLink(const QString& Link, const QStringList& PageFolder, const std::optional<TSiteUrl>& Address)
{
    TLinkTarget target;
    // As a browser takes an address: blanks and controls around it go, tabs and line breaks
    // within it too.
    QString link = Link;
    while (!link.isEmpty() && IsC0OrSpace(link.front()))
        link.remove(0, 1);
    while (!link.isEmpty() && IsC0OrSpace(link.back()))
        link.chop(1);
    link.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // Has to come before the scheme and host are looked for, so that "\\host\a" is read as
    // "//host/a".
    link.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype end = link.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    const bool onlyQuery = end == 0;
    if (end >= 0)
        link.truncate(end);
    if (link.isEmpty()) {
        // "" and "#top" are the page itself; "?x" too, as far as files go.
        target.Kind = onlyQuery ? TLinkTarget::lkNotWeb : TLinkTarget::lkEmpty;
        if (onlyQuery)
            target.Shown = QStringLiteral("?");
        return target;
    }

    // A drive path such as "C:/a.amc" matches too, with "c" as its scheme, and so ends as
    // lkNotWeb.
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
    QStringList stack;
    QString path = link;
    // A link that begins with "//" has no scheme of its own and takes the site's, which then
    // decides its default port.
    QString scheme = Address ? Address->Scheme : QStringLiteral("http");
    if (const auto match = schemePattern.match(link); match.hasMatch()) {
        scheme = match.captured(1).toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            target.Kind = TLinkTarget::lkNotWeb;
            target.Shown = scheme + QLatin1Char(':');
            return target;
        }
        path = link.mid(match.capturedLength());
        // "http:movie.amc" on an http page is relative; otherwise any slashes begin the host.
        if (path.startsWith(QLatin1Char('/')) || !Address || scheme != Address->Scheme) {
            while (path.startsWith(QLatin1Char('/')))
                path.remove(0, 1);
            path.prepend(QStringLiteral("//"));
        }
    }
    if (path.startsWith(QStringLiteral("//"))) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), 2);
        const TAuthority authority = AuthorityOf(path.mid(2, slash < 0 ? -1 : slash - 2));
        target.Shown = Shown(authority);
        // Tested before the address, so an empty host or a port above 65535 is another site even
        // when the site's own address is unknown.
        if (!authority.Valid) {
            target.Kind = TLinkTarget::lkOtherSite;
            return target;
        }
        if (!Address) {
            target.Kind = TLinkTarget::lkNoAddress;
            return target;
        }
        if (!SameHost(authority, scheme, *Address)) {
            target.Kind = TLinkTarget::lkOtherSite;
            return target;
        }
        // A host with no path after it leads to the host's root.
        path = slash < 0 ? QStringLiteral("/") : path.mid(slash);
    }
    // A path that begins with "/" starts from an empty stack, the host's root.
    if (!path.startsWith(QLatin1Char('/'))) {
        if (Address)
            stack = Address->Path;
        stack += PageFolder;
    }

    // For a site at "~user" and a page in folder "a", the link "../m.amc" starts with ~user, a;
    // ".." takes off a, m.amc is added, and the path below the root is m.amc.
    const QStringList names = path.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const auto name = DecodedName(names[i]);
        if (!name) {
            target.Kind = TLinkTarget::lkBadName;
            target.Shown = names[i];
            return target;
        }
        // Only a real name in the last place clears this again. "movies/" splits into "movies" and
        // an empty name, so it stays a folder.
        target.Folder = last;
        // "%2e%2e" is ".." too, decoded.
        if (IsDotDot(*name)) {
            if (stack.isEmpty())
                target.Climbed = true;
            else
                stack.removeLast();
        } else if (IsDot(*name) || name->isEmpty()) {
            // "a//b" is a/b on the disk.
        } else {
            stack << *name;
            target.Folder = false;
        }
    }
    const QStringList root = Address ? Address->Path : QStringList();
    // Compared only after the last name, so a link may leave the site's path and come back:
    // "../~user/a.amc" from the root of "~user" is in the site. Without an address root is empty
    // and this cannot be true, so Address is set wherever it is used here.
    if (stack.mid(0, root.size()) != root) {
        target.Kind = TLinkTarget::lkOtherSite;
        target.Shown = Address->Host + QLatin1Char('/') + stack.join(QLatin1Char('/'));
        return target;
    }
    target.Kind = TLinkTarget::lkInSite;
    target.Path = stack.mid(root.size());
    // With the site at "~user", the link "/~user" ends in a real name and yet leads to the root,
    // which is a folder.
    if (target.Path.isEmpty())
        target.Folder = true;
    return target;
}

} // namespace verandel
