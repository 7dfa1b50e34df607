#pragma once
#include <QtGlobal>

namespace verandel {

// Where a program's settings go when it has none yet: beside the program on Windows, as its
// users expect of a program unpacked from a zip; elsewhere in the user's configuration folder,
// as a program's folder there (a bin folder) is no place for a user's files.
#ifdef Q_OS_WIN
inline constexpr bool NewSettingsBesideProgram = true;
#else
inline constexpr bool NewSettingsBesideProgram = false;
#endif

} // namespace verandel
