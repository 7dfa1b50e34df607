#include "platform/widgets/DesignFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRegularExpression>

namespace verandel {

QStringList DesignFamilies()
{
    // The design's font under its Japanese and its English name, then proportional Japanese
    // gothics of about its metrics: IPA's and VL's (Linux), Noto's, and Windows' interface gothics.
    return {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),       QStringLiteral("IPAPGothic"),
            QStringLiteral("VL PGothic"),      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Yu Gothic UI"),
            QStringLiteral("Meiryo UI"),       QStringLiteral("MS UI Gothic")};
}

QStringList OtherGothics(const QStringList& Japanese, const std::function<bool(const QString&)>& FixedPitch)
{
    static const QRegularExpression notGothic(QStringLiteral("mincho|明朝|serif|song|ming|kai"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QStringList known = DesignFamilies();
    QStringList gothics;
    for (const QString& family : Japanese)
        if (!known.contains(family) && !notGothic.match(family).hasMatch() && !FixedPitch(family))
            gothics << family;
    return gothics;
}

QStringList LatinFamilies()
{
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Segoe UI"), QStringLiteral("Arial")};
}

QString ChooseFamily(const QStringList& Families, const std::function<bool(const QString&)>& Installed,
                     const QString& System)
{
    for (const QString& family : Families)
        if (Installed(family))
            return Families.constFirst();
    return System;
}

QFont DesignFont(int PixelSize)
{
    static const QString family = [] {
        const QStringList families = DesignFamilies()
            + OtherGothics(QFontDatabase::families(QFontDatabase::Japanese),
                           [](const QString& Name) { return QFontDatabase::isFixedPitch(Name); });
        // The design's name stays the font's family: Qt tries the others in its place, and for
        // letters a Japanese font lacks a sans-serif one, never what an unconfigured system
        // takes for a default.
        QFont::insertSubstitutions(families.constFirst(), families.mid(1) + LatinFamilies());
        return ChooseFamily(
            families, [](const QString& Name) { return QFontDatabase::hasFamily(Name); },
            QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }();
    QFont font(family);
    font.setPixelSize(PixelSize);
    return font;
}

} // namespace verandel
