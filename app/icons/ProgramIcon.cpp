/*
 * Builds one QIcon from two PNG resources, letting Qt pick by size.
 */
#include "app/icons/ProgramIcon.h"

namespace verandel {

QIcon ProgramIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/verandel-16.png"));
    icon.addFile(QStringLiteral(":/icons/verandel-32.png"));
    return icon;
}

} // namespace verandel
