#include "platform/ShellCopyFile.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <optional>
#include <qt_windows.h>
#endif
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace verandel {

namespace {

int fail(const QString& file, const QString& reason)
{
    ShowMessage(QApplication::activeWindow(), mtError, QStringLiteral("エラー"),
                QStringLiteral("「%1」をコピーできませんでした。\n%2").arg(file, reason));
    return ShellCopyFailed;
}

bool askReplace(const QString& destination)
{
    return AskYesNo(QApplication::activeWindow(), QStringLiteral("ファイルの上書き確認"),
                    QStringLiteral("「%1」は既に存在します。\n置き換えますか?").arg(destination));
}

const QString sameFile = QStringLiteral("コピー元とコピー先が同じファイルです。");

#ifdef Q_OS_UNIX

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

ssize_t writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(done);
}

// Copies from the current offsets to the end of in. 0 or an errno value.
int copyData(int in, int out)
{
#ifdef __linux__
    // In-kernel copy; falls back to read/write where the file systems do not support it.
    bool copiedAny = false;
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0) {
            copiedAny = true;
            continue;
        }
        if (n == 0) {
            // Some kernels report 0 at once for files of pseudo file systems.
            if (!copiedAny)
                break;
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (copiedAny || (errno != ENOSYS && errno != EXDEV && errno != EINVAL
                          && errno != EOPNOTSUPP && errno != EPERM && errno != EBADF))
            return errno;
        break;
    }
#endif
    constexpr size_t chunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    for (;;) {
        ssize_t n = ::read(in, buffer.get(), chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (writeAll(out, buffer.get(), size_t(n)) < 0)
            return errno;
    }
}

#ifdef __linux__
constexpr int NotSupported = -1;

// For a target that does not exist yet. The copy goes into an unnamed file in the target's
// folder that gets its name only when complete, so a failure or a kill leaves nothing behind.
// No old content is at stake, so unlike the replacement it does not wait for the disk.
// Returns 0, NotSupported, or an errno value (EEXIST: a file took the name meanwhile).
int copyToNewFile(int in, const QString& destination)
{
    static const bool procFd = ::access("/proc/self/fd", X_OK) == 0;
    if (!procFd)
        return NotSupported;
    const QByteArray folder = QFile::encodeName(QFileInfo(destination).absolutePath());
    // The mode is reduced by the umask as for any new file.
    const int out = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? NotSupported : errno;
    const QByteArray target = QFile::encodeName(destination);
    int error = copyData(in, out);
    if (!error) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(out);
        // Never replaces: fails with EEXIST if the name is taken.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0)
            error = errno;
    }
    if (::close(out) != 0 && errno != EINTR && !error) {
        error = errno;
        ::unlink(target.constData());
    }
    return error;
}
#endif

#else

// A file keeps its volume and index however its path is spelt: letter case, short names,
// "\\?\" prefixes, hard links.
struct FileId {
    DWORD Volume, IndexHigh, IndexLow;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileId(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    if (!native.startsWith(QLatin1String("\\\\")))
        native = QStringLiteral("\\\\?\\")
                 + QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // No access asked: any sharing mode another program holds lets this open pass.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

bool copyData(QFile& in, QSaveFile& out, QString& reason)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0) {
            reason = in.errorString();
            return false;
        }
        if (n == 0)
            return true;
        if (out.write(buffer.constData(), n) != n) {
            reason = out.errorString();
            return false;
        }
    }
}

#endif

} // namespace

int ShellCopyFile(const QString& Source, const QString& Destination)
{
    const QString source = QDir::fromNativeSeparators(Source);
    const QString destination = QDir::fromNativeSeparators(Destination);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(Source, in.errorString());

#ifdef Q_OS_UNIX
    struct stat from;
    if (::fstat(in.handle(), &from) != 0)
        return fail(Source, systemReason(errno));

    const QByteArray target = QFile::encodeName(destination);
    struct stat to;
    if (::stat(target.constData(), &to) == 0) {
        // Same inode also catches other spellings, symbolic and hard links.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return fail(Source, sameFile);
        if (S_ISDIR(to.st_mode))
            return fail(Destination, systemReason(EISDIR));
        if (!askReplace(Destination))
            return ShellCopyDeclined;
    }
#ifdef __linux__
    else if (struct stat entry; ::lstat(target.constData(), &entry) != 0) {
        const int result = copyToNewFile(in.handle(), destination);
        if (result == 0)
            return 0;
        if (result != NotSupported)
            return fail(Destination, systemReason(result));
    }
#endif
#else
    const QFileInfo to(destination);
    if (to.exists()) {
        const auto from = fileId(source);
        if (from && from == fileId(destination))
            return fail(Source, sameFile);
        // A folder is refused by QSaveFile below, without a question.
        if (!to.isDir() && !askReplace(Destination))
            return ShellCopyDeclined;
    }
#endif

    // The new content reaches the disk before it takes the name, so a crash leaves any old
    // file whole.
    QSaveFile out(destination);
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk as a success.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(Destination, out.errorString());
#ifdef Q_OS_UNIX
    if (int error = copyData(in.handle(), out.handle())) {
        out.cancelWriting();
        return fail(Destination, systemReason(error));
    }
#else
    if (QString reason; !copyData(in, out, reason)) {
        out.cancelWriting();
        return fail(Destination, reason);
    }
#endif
    if (!out.commit())
        return fail(Destination, out.errorString());
    return 0;
}

} // namespace verandel
