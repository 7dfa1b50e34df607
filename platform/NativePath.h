#pragma once
#include <QString>

namespace verandel {

// The characters after which the file name of a native path begins: "\" and the ":" of a
// drive on Windows, "/" elsewhere.
QString PathSeparators();

} // namespace verandel
