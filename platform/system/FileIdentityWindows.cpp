/*
 * Takes a file's identity from a Windows handle, one opened for the moment for a path, or the one
 * behind an open QFile. FromHandle does the checks and the reading for both and closes nothing, so
 * each caller keeps to its own rule of ownership.
 */
#include "platform/system/FileIdentity.h"

#include <QDir>

#include <io.h>
#include <qt_windows.h>

namespace verandel {

namespace {

std::optional<TFileIdentity> FromHandle(HANDLE Handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (Handle == INVALID_HANDLE_VALUE || GetFileType(Handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(Handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The high halves are widened to 64 bits before the shift: high 2 and low 0 make a size of
    // 8589934592.
    return TFileIdentity{qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
                         quint64(info.dwVolumeSerialNumber), (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

std::optional<TFileIdentity> RegularFileIdentity(const QString& Path)
{
    if (Path.isEmpty())
        return std::nullopt;
    // Attributes only: nothing waits on a file another program holds, and folders do not open.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Path).utf16()),
                                      FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto identity = FromHandle(handle);
    // Opened by this function, so closed here whether or not an identity was found.
    CloseHandle(handle);
    return identity;
}

std::optional<TFileIdentity> OpenFileIdentity(QFile& File)
{
    if (File.handle() < 0)
        return std::nullopt;
    // Borrowed from File, which goes on using it; closing it here would break the QFile.
    return FromHandle(reinterpret_cast<HANDLE>(_get_osfhandle(File.handle())));
}

} // namespace verandel
