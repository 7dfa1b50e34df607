#include "platform/system/RegularFile.h"

#include <QFileInfo>

namespace verandel {

TOpenResult OpenRegularFile(QFile& file, QString& reason)
{
    const QString notRegular = QStringLiteral("not a regular file");
    // Pipes and devices (\\.\pipe\..., NUL, CON) are no files to QFileInfo.
    const QFileInfo info(file.fileName());
    if (!info.exists()) {
        reason = QStringLiteral("no such file");
        return TOpenResult::Missing;
    }
    if (!info.isFile()) {
        reason = notRegular;
        return TOpenResult::NotRegular;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return TOpenResult::Failed;
    }
    return TOpenResult::Opened;
}

} // namespace verandel
