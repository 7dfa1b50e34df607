/*
 * Builds the forms' font and, on the first call, registers its substitutes with Qt.
 */
#include "platform/DesignFont.h"

#include <QStringList>

namespace verandel {

QFont DesignFont(int pixelSize)
{
    static const QString family = QStringLiteral("ＭＳ Ｐゴシック");
    // A local static is initialized once, so later calls do not append the substitutes again.
    static const bool registered = [] {
        QFont::insertSubstitutions(family,
                                   {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                    QStringLiteral("VL PGothic"), QStringLiteral("Noto Sans CJK JP")});
        return true;
    }();
    Q_UNUSED(registered);
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace verandel
