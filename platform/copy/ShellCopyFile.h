#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace verandel {

// How a copy ended. File is the path (as given) that a failure concerns, Reason says why.
struct TCopyResult {
    enum TOutcome {
        Done,
        Declined, // the user kept the existing entry
        Failed,
        SourceChanged, // the source is no longer the regular file of the measured size
    };
    TOutcome Outcome = Done;
    QString File;
    QString Reason;
};

// Asked before an existing entry at Destination is replaced; true replaces it.
using TReplaceQuestion = std::function<bool(const QString& Destination)>;

// Copies the file Source to the file path Destination (native paths). The target appears only
// once the copy is complete; an entry there is replaced (after AskReplace), never written
// through, even when it is a symbolic link, and a file is never copied onto itself.
// With SourceSize, the source must be a regular file of exactly that size, opened without
// waiting on a pipe or device, and only that many bytes are copied; when it is not, nothing is
// copied. No dialog of its own: the caller asks and reports.
TCopyResult ShellCopyFile(const QString& Source, const QString& Destination, std::optional<qint64> SourceSize,
                          const TReplaceQuestion& AskReplace);

} // namespace verandel
