/*
 * Checks the name that File already carries, then opens it through Qt; on any result but Opened,
 * Reason is filled in.
 */
#include "platform/system/RegularFile.h"

#include <QFileInfo>

namespace verandel {

TOpenResult OpenRegularFile(QFile& File, QString& Reason)
{
    const QString notRegular = QStringLiteral("not a regular file");
    // Pipes and devices (\\.\pipe\..., NUL, CON) are no files to QFileInfo.
    const QFileInfo info(File.fileName());
    if (!info.exists()) {
        Reason = QStringLiteral("no such file");
        return TOpenResult::Missing;
    }
    // Reached for a name that exists, so a folder is told apart from a missing file.
    if (!info.isFile()) {
        Reason = notRegular;
        return TOpenResult::NotRegular;
    }
    if (!File.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        Reason = File.errorString();
        return TOpenResult::Failed;
    }
    return TOpenResult::Opened;
}

} // namespace verandel
