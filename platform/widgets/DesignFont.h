#pragma once
#include <QFont>
#include <QStringList>
#include <functional>

namespace verandel {

// The forms' font, "ＭＳ Ｐゴシック" at the given pixel size. Where the system lacks it, Qt
// substitutes an installed Japanese proportional gothic of similar metrics, else any Japanese
// gothic installed; where it has none of those either, the system's own interface font stands in.
QFont DesignFont(int PixelSize = 12);

// The design's family, then the installed fonts that stand in for it, in the order they are tried.
QStringList DesignFamilies();
// Japanese families besides those that are neither a mincho (serif) nor of fixed pitch: where
// none of the design's stand-ins is installed, whatever Japanese gothic is.
QStringList OtherGothics(const QStringList& Japanese, const std::function<bool(const QString&)>& FixedPitch);
// Sans-serif families for the letters a Japanese font may lack.
QStringList LatinFamilies();
// The first of Families that Installed knows, or System when it knows none of them.
QString ChooseFamily(const QStringList& Families, const std::function<bool(const QString&)>& Installed,
                     const QString& System);

} // namespace verandel
