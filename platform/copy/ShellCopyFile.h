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
        Stopped, // the progress answered to stop: nothing of the copy is left
    };
    TOutcome Outcome = Done;
    QString File;
    QString Reason;
};

// Asked before an existing entry at Destination is replaced; true replaces it.
using TReplaceQuestion = std::function<bool(const QString& Destination)>;

// Told the bytes written so far, from 0 when the data begins to Total at its end; false stops
// the copy where it is.
using TCopyProgress = std::function<bool(qint64 Done, qint64 Total)>;

// Copies the file Source to the file path Destination (native paths). The target appears only
// once the copy is complete; an entry there is replaced (after AskReplace), never written
// through, even when it is a symbolic link, and a file is never copied onto itself.
// With SourceSize, the source must be a regular file of exactly that size, opened without
// waiting on a pipe or device, and only that many bytes are copied; when it is not, nothing is
// copied. No dialog of its own: the caller asks and reports. A copy that Progress stops leaves
// the target as it was.
TCopyResult ShellCopyFile(const QString& Source, const QString& Destination, std::optional<qint64> SourceSize,
                          const TReplaceQuestion& AskReplace, const TCopyProgress& Progress = {});

} // namespace verandel
