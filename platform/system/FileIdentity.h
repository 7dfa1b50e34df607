#pragma once
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace verandel {

// What tells a file from another one put under its name: its size, and the device and file
// number (on Windows the volume's serial number and the file index).
struct TFileIdentity {
    qint64 Size = 0;
    quint64 Device = 0;
    quint64 Inode = 0;
};

// The identity of the regular file at Path; nullopt for a folder, a device, a missing file.
std::optional<TFileIdentity> RegularFileIdentity(const QString& Path);
// The identity of an open file; nullopt when it is no regular file.
std::optional<TFileIdentity> OpenFileIdentity(QFile& File);

} // namespace verandel
