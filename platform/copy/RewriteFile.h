#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace verandel {

struct TRewriteResult {
    enum TOutcome {
        rwDone,
        rwChanged, // the file is not the one the new content was made for: left as it is
        rwHardLinks, // the file has other names, which a replacement would part from it: left as it is
        rwFailed,
    };
    TOutcome Outcome = rwDone;
    QString Reason; // rwFailed: why
};

// The new content of a file from the content it has now, or nothing to leave it as it is.
using TRewrite = std::function<std::optional<QByteArray>(const QByteArray& Current)>;

// Gives the file at Path the content Rewrite makes of its current content (at most Limit bytes;
// a larger file is rwChanged). A symbolic link is followed to the file it names, which is the
// one replaced. The new content is written to a temporary file of ours beside it, which takes
// its name once on the disk, with its mode and owner; a file that changes meanwhile is left as
// it is. A run ended by a signal leaves the file old or new and no temporary file; one killed
// leaves at most a temporary file of our name, which the next copy or rewrite in that folder
// removes.
TRewriteResult RewriteFile(const QString& Path, qint64 Limit, const TRewrite& Rewrite);

} // namespace verandel
