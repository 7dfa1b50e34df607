#include "app/SiteSettings.h"

#include "app/SettingsKeys.h"
#include "components/SaveProp.h"
#include "platform/store/MemIniFile.h"

namespace verandel {

namespace {

// The number after the prefix (letters in any case, as the file's names are read); -1 for
// another key.
int KeyNumber(const QString& Key, QLatin1String Prefix)
{
    if (!Key.startsWith(Prefix, Qt::CaseInsensitive) || Key.size() == Prefix.size())
        return -1;
    const QString Digits = Key.mid(Prefix.size());
    for (const QChar C : Digits)
        if (C < QLatin1Char('0') || C > QLatin1Char('9'))
            return -1;
    bool Ok = false;
    const int N = Digits.toInt(&Ok);
    return Ok ? N : -1;
}

} // namespace

void TSiteValues::Take(const QString& Key, const QString& Value)
{
    namespace K = SettingsKeys;
    if (const int N = KeyNumber(Key, K::SiteRootPrefix); N >= 0)
        FSites[N].Root = Value;
    else if (const int M = KeyNumber(Key, K::SiteAddressPrefix); M >= 0)
        FSites[M].Address = Value;
}

QList<TSite> TSiteValues::Sites() const
{
    QList<TSite> Sites;
    for (const TSite& Found : FSites) {
        if (Found.Root.trimmed().isEmpty())
            continue;
        const TSite Site{SiteRootPath(Found.Root), NormalizeSiteAddress(Found.Address).Address};
        bool Known = false;
        for (const TSite& S : Sites)
            Known = Known || SameSiteRoot(S.Root, Site.Root);
        if (!Known)
            Sites.append(Site);
    }
    return Sites;
}

void WriteSites(TIniSaveProps& Store, const QList<TSite>& Sites)
{
    namespace K = SettingsKeys;
    Store.BeginWrite();
    try {
        // Keys of an earlier, longer list must not come back.
        Store.IniFile()->ClearSection(QString(K::Sites).toLocal8Bit());
        for (qsizetype I = 0; I < Sites.size(); ++I) {
            Store.WriteStr(K::Sites, K::SiteRootPrefix + QString::number(I), Sites[I].Root);
            Store.WriteStr(K::Sites, K::SiteAddressPrefix + QString::number(I), Sites[I].Address);
        }
    } catch (...) {
        Store.EndWrite();
        throw;
    }
    Store.EndWrite();
}

} // namespace verandel
