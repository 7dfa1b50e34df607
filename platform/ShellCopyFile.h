#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

namespace verandel {

// Copies the file Source to the file path Destination (native paths). No progress window;
// asks before replacing an existing entry and reports a failure in an error box.
// The target appears only once the copy is complete. An entry at the target is replaced,
// never written through, even when it is a symbolic link. Returns 0 on success,
// ShellCopyDeclined when the user kept the existing entry, ShellCopyFailed otherwise.
// With SourceSize, the source must be a regular file of exactly that size, opened without
// waiting on a pipe or device, and only that many bytes are copied; when it is not,
// nothing is copied and ShellCopySourceFailed is returned.
int ShellCopyFile(const QString& Source, const QString& Destination,
                  std::optional<qint64> SourceSize = std::nullopt);

inline constexpr int ShellCopyFailed = 1;
inline constexpr int ShellCopyDeclined = 2;
inline constexpr int ShellCopySourceFailed = 3;

} // namespace verandel
