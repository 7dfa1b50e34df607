#include "platform/widgets/ProgramStyle.h"
#include "platform/widgets/DesignFont.h"

#include <QApplication>

namespace verandel {

void UseProgramStyle()
{
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Without a class name this also drops the fonts a platform theme gives some classes of its own.
    QApplication::setFont(DesignFont(12));
}

} // namespace verandel
