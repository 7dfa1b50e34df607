/*
 * Reads a file's size, device and file number from the system, by path or from an already open
 * QFile, so that callers can compare two results. Both ways end in the same helper for the
 * platform, FromStat or FromHandle, which turns away whatever is not a regular file; the two ways
 * thus give comparable values for the same file.
 */
#include "platform/system/FileIdentity.h"

#include <QDir>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#endif

namespace verandel {

namespace {

#ifdef Q_OS_UNIX
std::optional<TFileIdentity> FromStat(const struct stat& St)
{
    if (!S_ISREG(St.st_mode))
        return std::nullopt;
    return TFileIdentity{qint64(St.st_size), quint64(St.st_dev), quint64(St.st_ino)};
}
#endif

#ifdef Q_OS_WIN
// Borrows the handle and leaves closing it to the caller. An invalid handle is accepted and gives
// nullopt.
std::optional<TFileIdentity> FromHandle(HANDLE Handle)
{
    BY_HANDLE_FILE_INFORMATION Info;
    if (Handle == INVALID_HANDLE_VALUE || GetFileType(Handle) != FILE_TYPE_DISK
        || !GetFileInformationByHandle(Handle, &Info) || (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // Size and index come as two 32-bit halves. The high one is widened before the shift, as
    // shifting a 32-bit value by 32 is undefined; high 1 and low 5 give 4294967301.
    return TFileIdentity{qint64((quint64(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow),
                         quint64(Info.dwVolumeSerialNumber), (quint64(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
}
#endif

} // namespace

std::optional<TFileIdentity> RegularFileIdentity(const QString& Path)
{
    if (Path.isEmpty())
        return std::nullopt;
#ifdef Q_OS_UNIX
    struct stat St;
    // stat follows symbolic links, so a link to a regular file gives the identity of its target.
    if (::stat(QFile::encodeName(Path).constData(), &St) != 0)
        return std::nullopt;
    return FromStat(St);
#else
    // Attributes only: nothing waits on a file another program holds, and folders do not open.
    const HANDLE Handle = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(Path).utf16()),
                                      FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto Identity = FromHandle(Handle);
    CloseHandle(Handle);
    return Identity;
#endif
}

std::optional<TFileIdentity> OpenFileIdentity(QFile& File)
{
    // QFile gives -1 as the handle of a file that is not open.
    if (File.handle() < 0)
        return std::nullopt;
#ifdef Q_OS_UNIX
    struct stat St;
    if (::fstat(File.handle(), &St) != 0)
        return std::nullopt;
    return FromStat(St);
#else
    // The system handle still belongs to the open file and must not be closed here.
    return FromHandle(reinterpret_cast<HANDLE>(_get_osfhandle(File.handle())));
#endif
}

} // namespace verandel
