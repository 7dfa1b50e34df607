#pragma once
#include <QChar>
#include <QString>

namespace verandel {

// The separator of real paths: "\" on Windows, "/" elsewhere.
QChar NativeSeparator();

// The characters after which the file name of a native path begins: "\" and the ":" of a
// drive on Windows, "/" elsewhere.
QString PathSeparators();

} // namespace verandel
