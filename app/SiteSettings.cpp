/*
 * Converts the site list to and from numbered settings keys. Reading gathers roots and addresses
 * by number, in whatever order they arrive, and Sites later turns the pairs into a list;
 * WriteSites numbers the list afresh from 0, so gaps and duplicates do not survive a save.
 */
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
    const QString digits = Key.mid(Prefix.size());
    // Checked by hand because toInt would also accept a sign or spaces: "Root12" gives 12,
    // "Root+1" gives -1.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // Digits too large for an int count as another key.
    return ok ? n : -1;
}

} // namespace

void TSiteValues::Take(const QString& Key, const QString& Value)
{
    namespace K = SettingsKeys;
    if (const int n = KeyNumber(Key, K::SiteRootPrefix); n >= 0)
        FSites[n].Root = Value;
    else if (const int m = KeyNumber(Key, K::SiteAddressPrefix); m >= 0)
        FSites[m].Address = Value;
}

QList<TSite> TSiteValues::Sites() const
{
    QList<TSite> sites;
    for (const TSite& found : FSites) {
        if (found.Root.trimmed().isEmpty())
            continue;
        // Roots are put in one form before they are compared; of two equal ones the lower number
        // stays, with its address.
        const TSite site{SiteRootPath(found.Root), NormalizeSiteAddress(found.Address).Address};
        bool known = false;
        for (const TSite& s : sites)
            known = known || SameSiteRoot(s.Root, site.Root);
        if (!known)
            sites.append(site);
    }
    return sites;
}

void WriteSites(TIniSaveProps& Store, const QList<TSite>& Sites)
{
    namespace K = SettingsKeys;
    Store.BeginWrite();
    try {
        // Keys of an earlier, longer list must not come back.
        Store.IniFile()->ClearSection(QString(K::Sites).toLocal8Bit());
        for (qsizetype i = 0; i < Sites.size(); ++i) {
            Store.WriteStr(K::Sites, K::SiteRootPrefix + QString::number(i), Sites[i].Root);
            Store.WriteStr(K::Sites, K::SiteAddressPrefix + QString::number(i), Sites[i].Address);
        }
    } catch (...) {
        // BeginWrite is paired with EndWrite on failure too, before the error goes on to the
        // caller.
        Store.EndWrite();
        throw;
    }
    Store.EndWrite();
}

} // namespace verandel
