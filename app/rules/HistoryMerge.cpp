/*
 * Appends to this window's entries those the stored list gained since loading; Own itself is never
 * trimmed, even past Limit.
 */
#include "app/rules/HistoryMerge.h"

namespace verandel {

QStringList MergedHistory(const QStringList& Own, const QStringList& Loaded, const QStringList& Stored, int Limit)
{
    QStringList merged = Own;
    for (const QString& entry : Stored) {
        if (merged.size() >= Limit)
            break;
        // Loaded is matched exactly, merged in any case.
        if (!Loaded.contains(entry) && !merged.contains(entry, Qt::CaseInsensitive))
            merged << entry;
    }
    return merged;
}

} // namespace verandel
