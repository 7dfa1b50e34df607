#include "platform/ShellCopyFile.h"

#include "platform/Dialogs.h"
#include "platform/RegularFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <optional>
#include <qt_windows.h>
#endif
#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>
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

int failSource(const QString& file, const QString& reason)
{
    fail(file, reason);
    return ShellCopySourceFailed;
}

bool askReplace(const QString& destination)
{
    return AskYesNo(QApplication::activeWindow(), QStringLiteral("ファイルの上書き確認"),
                    QStringLiteral("「%1」は既に存在します。\n置き換えますか?").arg(destination));
}

const QString sameFile = QStringLiteral("コピー元とコピー先が同じファイルです。");
const QString notRegular = QStringLiteral("通常のファイルではありません。");
const QString sizeChanged = QStringLiteral("ファイルの大きさが選んだ時と変わっています。");

// A copy's answer when the source ends before the size it had when it was measured.
constexpr int SourceShort = -2;

qint64 bytesToCopy(qint64 limit)
{
    return limit < 0 ? std::numeric_limits<qint64>::max() : limit;
}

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

// Copies from the current offsets to the end of in, or exactly limit bytes when limit >= 0.
// 0, SourceShort, or an errno value.
int copyData(int in, int out, qint64 limit)
{
    qint64 left = bytesToCopy(limit);
#ifdef __linux__
    // In-kernel copy; falls back to read/write where the file systems do not support it.
    bool copiedAny = false;
    while (left > 0) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(std::min<qint64>(left, 1 << 30)), 0);
        if (n > 0) {
            copiedAny = true;
            left -= n;
            continue;
        }
        if (n == 0) {
            // Some kernels report 0 at once for files of pseudo file systems.
            if (!copiedAny)
                break;
            return limit >= 0 ? SourceShort : 0;
        }
        if (errno == EINTR)
            continue;
        if (copiedAny || (errno != ENOSYS && errno != EXDEV && errno != EINVAL
                          && errno != EOPNOTSUPP && errno != EPERM && errno != EBADF))
            return errno;
        break;
    }
#endif
    if (left == 0)
        return 0;
    constexpr qint64 chunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[chunk]);
    while (left > 0) {
        ssize_t n = ::read(in, buffer.get(), size_t(std::min(left, chunk)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return limit >= 0 ? SourceShort : 0;
        if (writeAll(out, buffer.get(), size_t(n)) < 0)
            return errno;
        left -= n;
    }
    return 0;
}

// Writes the copy to a new file in the target's folder and renames it over the entry, which
// is so replaced whatever it is: a symbolic link there is never followed. The content reaches
// the disk before it takes the name, so a crash leaves any old file whole. keepMode: the
// permissions of the file replaced, -1 for those of any new file. 0, SourceShort or errno.
int replaceEntry(int in, const QString& destination, qint64 limit, int keepMode)
{
    const QString folder = QFileInfo(destination).absolutePath();
    QByteArray temp;
    int out = -1;
    for (int attempt = 0; out < 0; ++attempt) {
        temp = QFile::encodeName(folder + QStringLiteral("/.verandel-%1.part")
                                              .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        // O_EXCL fails on any existing name, a symbolic link included.
        out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && (errno != EEXIST || attempt == 10))
            return errno;
    }
    int error = keepMode >= 0 && ::fchmod(out, mode_t(keepMode)) != 0 ? errno : 0;
    if (!error)
        error = copyData(in, out, limit);
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && errno != EINTR && !error)
        error = errno;
    if (!error && ::rename(temp.constData(), QFile::encodeName(destination).constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temp.constData());
    return error;
}

#ifdef __linux__
constexpr int NotSupported = -1;

// For a target that does not exist yet. The copy goes into an unnamed file in the target's
// folder that gets its name only when complete, so a failure or a kill leaves nothing behind.
// No old content is at stake, so unlike the replacement it does not wait for the disk.
// Returns 0, NotSupported, SourceShort, or an errno value (EEXIST: an entry took the name
// meanwhile; linkat never follows a symbolic link there).
int copyToNewFile(int in, const QString& destination, qint64 limit)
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
    int error = copyData(in, out, limit);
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

constexpr int CopyFailed = 1;

// 0, SourceShort, or CopyFailed with the reason.
int copyData(QFile& in, QSaveFile& out, qint64 limit, QString& reason)
{
    qint64 left = bytesToCopy(limit);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (n < 0) {
            reason = in.errorString();
            return CopyFailed;
        }
        if (n == 0)
            return limit >= 0 ? SourceShort : 0;
        if (out.write(buffer.constData(), n) != n) {
            reason = out.errorString();
            return CopyFailed;
        }
        left -= n;
    }
    return 0;
}

#endif

} // namespace

int ShellCopyFile(const QString& Source, const QString& Destination, std::optional<qint64> SourceSize)
{
    const QString source = QDir::fromNativeSeparators(Source);
    const QString destination = QDir::fromNativeSeparators(Destination);

    QFile in(source);
    if (SourceSize) {
        QString reason;
        switch (OpenRegularFile(in, reason)) {
        case TOpenResult::Opened:
            break;
        case TOpenResult::NotRegular:
            return failSource(Source, notRegular);
        case TOpenResult::Missing:
        case TOpenResult::Failed:
            return failSource(Source, reason);
        }
        if (in.size() != *SourceSize)
            return failSource(Source, sizeChanged);
    } else if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return fail(Source, in.errorString());
    }
    const qint64 limit = SourceSize.value_or(-1);

#ifdef Q_OS_UNIX
    const auto finish = [&](int error) {
        if (error == 0)
            return 0;
        if (error == SourceShort)
            return failSource(Source, sizeChanged);
        return fail(Destination, systemReason(error));
    };
    struct stat from;
    if (::fstat(in.handle(), &from) != 0)
        return fail(Source, systemReason(errno));

    // The entry itself, not what a symbolic link there points at.
    if (struct stat to; ::lstat(QFile::encodeName(destination).constData(), &to) == 0) {
        // Same inode also catches other spellings and hard links.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return fail(Source, sameFile);
        if (S_ISDIR(to.st_mode))
            return fail(Destination, systemReason(EISDIR));
        if (!askReplace(Destination))
            return ShellCopyDeclined;
        return finish(replaceEntry(in.handle(), destination, limit, S_ISREG(to.st_mode) ? int(to.st_mode & 07777) : -1));
    }
#ifdef __linux__
    if (const int error = copyToNewFile(in.handle(), destination, limit); error != NotSupported)
        return finish(error);
#endif
    return finish(replaceEntry(in.handle(), destination, limit, -1));
#else
    const QFileInfo to(destination);
    if (to.isSymLink()) {
        // QSaveFile would write through the link: the link itself makes way.
        if (!askReplace(Destination))
            return ShellCopyDeclined;
        QFile link(destination);
        if (!link.remove())
            return fail(Destination, link.errorString());
    } else if (to.exists()) {
        const auto from = fileId(source);
        if (from && from == fileId(destination))
            return fail(Source, sameFile);
        // A folder is refused by QSaveFile below, without a question.
        if (!to.isDir() && !askReplace(Destination))
            return ShellCopyDeclined;
    }

    // The new content reaches the disk before it takes the name, so a crash leaves any old
    // file whole.
    QSaveFile out(destination);
    // Unbuffered: a buffered QSaveFile commits a file cut short by a full disk as a success.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(Destination, out.errorString());
    QString reason;
    if (const int error = copyData(in, out, limit, reason)) {
        out.cancelWriting();
        return error == SourceShort ? failSource(Source, sizeChanged) : fail(Destination, reason);
    }
    if (!out.commit())
        return fail(Destination, out.errorString());
    return 0;
#endif
}

} // namespace verandel
