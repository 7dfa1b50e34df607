#pragma once
#include <QFont>

namespace verandel {

// The forms' font, "ＭＳ Ｐゴシック" at the given pixel size. Where the system lacks it, Qt
// substitutes an installed Japanese proportional gothic of similar metrics.
QFont DesignFont(int pixelSize = 12);

} // namespace verandel
