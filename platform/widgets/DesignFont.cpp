#include "platform/widgets/DesignFont.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace verandel {

QStringList DesignFamilies()
{
    // The design's font under its Japanese and its English name, then proportional Japanese
    // gothics of about its metrics: IPA's and VL's (Linux), Noto's, and Windows' interface gothics.
    return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),       QStringLiteral("IPAPGothic"),
            QStringLiteral("VL PGothic"),      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Yu Gothic UI"),
            QStringLiteral("Meiryo UI"),       QStringLiteral("MS UI Gothic")};
}

QString ChooseFamily(const QStringList& Families, const std::function<bool(const QString&)>& Installed,
                     const QString& System)
{
    for (const QString& family : Families)
        if (Installed(family))
            return Families.constFirst();
    return System;
}

QFont DesignFont(int pixelSize)
{
    static const QString family = [] {
        const QStringList families = DesignFamilies();
        // The design's name stays the font's family: Qt tries the others in its place.
        QFont::insertSubstitutions(families.constFirst(), families.mid(1));
        return ChooseFamily(
            families, [](const QString& name) { return QFontDatabase::hasFamily(name); },
            QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }();
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace verandel
