#pragma once
#include <QStringList>

namespace verandel {

// The list a history box saves while another window shares the settings file: Own, the box's
// entries, then those of Stored (the file as it is now) that were not in Loaded (the file as this
// window read it), so that what another window added is kept while what this window dropped stays
// dropped; entries equal to one before it, letters in any case (as AddHistory judges them), are
// left out, and nothing is appended past Limit.
QStringList MergedHistory(const QStringList& Own, const QStringList& Loaded, const QStringList& Stored, int Limit);

} // namespace verandel
