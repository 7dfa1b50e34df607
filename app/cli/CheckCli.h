#pragma once
#include <QStringList>

namespace verandel {

// verandel check, its arguments after the command word: the site's movie tags checked, and with
// --fix repaired; the exit status.
int RunCheck(const QStringList& Arguments);

} // namespace verandel
