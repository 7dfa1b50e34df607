#include "app/rules/HistoryMerge.h"

namespace verandel {

QStringList MergedHistory(const QStringList& Own, const QStringList& Loaded, const QStringList& Stored, int Limit)
{
    QStringList Merged = Own;
    for (const QString& Entry : Stored) {
        if (Merged.size() >= Limit)
            break;
        if (!Loaded.contains(Entry) && !Merged.contains(Entry, Qt::CaseInsensitive))
            Merged << Entry;
    }
    return Merged;
}

} // namespace verandel
