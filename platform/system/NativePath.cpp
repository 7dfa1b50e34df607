#include "platform/system/NativePath.h"

#include <QDir>

namespace verandel {

QChar NativeSeparator()
{
    return QDir::separator();
}

QString PathSeparators()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\\:");
#else
    return QStringLiteral("/");
#endif
}

} // namespace verandel
