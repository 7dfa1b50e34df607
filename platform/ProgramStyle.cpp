/*
 * Replaces the application-wide widget style with Qt's built-in Fusion style.
 */
#include "platform/ProgramStyle.h"

#include <QApplication>

namespace verandel {

void UseProgramStyle()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
}

} // namespace verandel
