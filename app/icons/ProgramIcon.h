#pragma once
#include <QIcon>

namespace verandel {

// The program's icon at the sizes a window shows it (16 and 32 px).
QIcon ProgramIcon();

} // namespace verandel
