#include "platform/CopyBranches.h"

#ifdef Q_OS_UNIX

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel::CopyBranches {

namespace {

// A copy's answer when the source ends before the size it had when it was measured.
constexpr int SourceShort = -2;

qint64 bytesToCopy(qint64 limit)
{
    return limit < 0 ? std::numeric_limits<qint64>::max() : limit;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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
        if (copiedAny
            || (errno != ENOSYS && errno != EXDEV && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM
                && errno != EBADF))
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
        temp = QFile::encodeName(folder
                                 + QStringLiteral("/.verandel-%1.part")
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

} // namespace

TCopyResult CopyOpened(QFile& In, const QString& Source, const QString& Destination, qint64 Limit,
                       const TReplaceQuestion& AskReplace)
{
    const QString destination = QDir::fromNativeSeparators(Destination);
    const auto finish = [&](int error) {
        if (error == 0)
            return TCopyResult{};
        if (error == SourceShort)
            return SourceChanged(Source, SizeChanged());
        return Failure(Destination, systemReason(error));
    };
    struct stat from;
    if (::fstat(In.handle(), &from) != 0)
        return Failure(Source, systemReason(errno));

    // The entry itself, not what a symbolic link there points at.
    if (struct stat to; ::lstat(QFile::encodeName(destination).constData(), &to) == 0) {
        // Same inode also catches other spellings and hard links.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return Failure(Source, SameFile());
        if (S_ISDIR(to.st_mode))
            return Failure(Destination, systemReason(EISDIR));
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
        return finish(
            replaceEntry(In.handle(), destination, Limit, S_ISREG(to.st_mode) ? int(to.st_mode & 07777) : -1));
    }
#ifdef __linux__
    if (const int error = copyToNewFile(In.handle(), destination, Limit); error != NotSupported)
        return finish(error);
#endif
    return finish(replaceEntry(In.handle(), destination, Limit, -1));
}

} // namespace verandel::CopyBranches

#endif
