#pragma once
#include <QString>

namespace verandel {

// Copies the file Source to the file path Destination (native paths). No progress window;
// asks before replacing an existing file and reports a failure in an error box.
// The target appears only once the copy is complete. Returns 0 on success,
// ShellCopyDeclined when the user kept the existing file, ShellCopyFailed otherwise.
int ShellCopyFile(const QString& Source, const QString& Destination);

inline constexpr int ShellCopyFailed = 1;
inline constexpr int ShellCopyDeclined = 2;

} // namespace verandel
