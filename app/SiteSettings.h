#pragma once
#include <QList>
#include <QMap>
#include <QString>

#include "app/rules/Site.h"

namespace verandel {

class TIniSaveProps;

// The sites as the settings file keeps them: Root0, Address0, Root1, Address1, ... in their
// section, handed over one value at a time as the store reads the section.
class TSiteValues {
public:
    // A value of the section; keys other than RootN and AddressN are left alone.
    void Take(const QString& Key, const QString& Value);
    // In the order of their numbers. A number without a root is no site, a root given twice is
    // one, and an address that is none (a file edited by hand) is left out.
    QList<TSite> Sites() const;

private:
    QMap<int, TSite> FSites;
};

// Writes the sites into the store, whose section for them is emptied first.
void WriteSites(TIniSaveProps& Store, const QList<TSite>& Sites);

} // namespace verandel
