#pragma once
#include <QFile>
#include <QString>

namespace verandel {

enum class TOpenResult { Opened, Missing, NotRegular, Failed };

// Opens an existing file for reading without waiting on a named pipe or a device, and keeps
// it open only when it is a regular file. Reason says why when it is not Opened.
TOpenResult OpenRegularFile(QFile& File, QString& Reason);

} // namespace verandel
