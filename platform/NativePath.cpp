/*
 * Picks the separator set at compile time, by target system.
 */
#include "platform/NativePath.h"

namespace verandel {

QString PathSeparators()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\:");
#else
    return QStringLiteral("/");
#endif
}

} // namespace verandel
