#include "platform/copy/CopyBranches.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel::CopyBranches {

namespace {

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
// 0, SourceShort, StoppedCopy or an errno value.
int copyData(int in, int out, qint64 limit, TProgressSteps& steps)
{
    if (!steps.Wrote(0))
        return StoppedCopy;
    qint64 left = BytesToCopy(limit);
#ifdef Q_OS_LINUX
    // In-kernel copy; falls back to read/write where the file systems do not support it.
    bool copiedAny = false;
    while (left > 0) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(std::min(left, TProgressSteps::Piece)), 0);
        if (n > 0) {
            copiedAny = true;
            left -= n;
            if (!steps.Wrote(n))
                return StoppedCopy;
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
        if (!steps.Wrote(n))
            return StoppedCopy;
    }
    return 0;
}

// Temporary names in use, removed when a signal or the process's end comes during a copy.
// Fixed slots, so that the signal handler only reads memory and calls unlink.
struct PendingSlot {
    std::atomic<bool> Used{false};
    std::atomic<bool> Ready{false};
    char Path[4096];
};
PendingSlot pendingSlots[8];

void removePending()
{
    for (PendingSlot& slot : pendingSlots)
        if (slot.Ready.load())
            ::unlink(slot.Path);
}

extern "C" void endOnSignal(int signal)
{
    removePending();
    // Ends as the signal would have ended the process without us.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old { };
            // An ignored signal (nohup) or another handler stays as it is.
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action { };
            action.sa_handler = endOnSignal;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        std::atexit(removePending);
    });
}

// Holds a temporary name for removal while it exists.
class PendingName {
public:
    explicit PendingName(const QByteArray& path)
    {
        if (path.size() >= qsizetype(sizeof(PendingSlot::Path)))
            return;
        installCleanup();
        for (PendingSlot& slot : pendingSlots) {
            bool free = false;
            if (slot.Used.compare_exchange_strong(free, true)) {
                std::memcpy(slot.Path, path.constData(), size_t(path.size()) + 1);
                slot.Ready.store(true);
                FSlot = &slot;
                return;
            }
        }
    }
    ~PendingName() { Release(); }
    PendingName(const PendingName&) = delete;
    PendingName& operator=(const PendingName&) = delete;
    // The name is gone or taken by the target.
    void Release()
    {
        if (!FSlot)
            return;
        FSlot->Ready.store(false);
        FSlot->Used.store(false);
        FSlot = nullptr;
    }

private:
    PendingSlot* FSlot = nullptr;
};

QByteArray temporaryName(const QString& folder)
{
    return QFile::encodeName(TemporaryName(folder));
}

// Our own temporary files that a killed copy left in the folder, once a day old: another
// copy could still be writing a younger one. Each folder is looked at once a process.
void removeStaleTemporaries(const QString& folder)
{
    if (!FirstCopyInto(folder))
        return;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const time_t dayAgo = ::time(nullptr) - 24 * 60 * 60;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(QFile::decodeName(entry->d_name)))
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid() && st.st_mtime < dayAgo)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

#ifdef Q_OS_LINUX
// An unnamed file in the folder, so that a kill during the copy leaves nothing behind; -1 with
// errno where the file system has none.
int openUnnamed(const QString& folder)
{
    static const bool procFd = ::access("/proc/self/fd", X_OK) == 0;
    if (!procFd) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The mode is reduced by the umask as for any new file.
    return ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool unnamedUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file out a name: linkat never follows a symbolic link there and fails with
// EEXIST if the name is taken.
int nameUnnamed(int out, const QByteArray& target)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
#endif

// Writes the copy to a new file in the target's folder and renames it over the entry, which
// is so replaced whatever it is: a symbolic link there is never followed. The content reaches
// the disk before it takes the name, so a crash leaves any old file whole. The new file has no
// name while it is written where the system allows it, else its name goes on a signal.
// keepMode: the permissions of the file replaced, -1 for those of any new file. 0, SourceShort,
// StoppedCopy or errno.
int replaceEntry(int in, const QString& destination, qint64 limit, int keepMode, TProgressSteps& steps)
{
    const QString folder = QFileInfo(destination).absolutePath();
    int out = -1;
    bool unnamed = false;
#ifdef Q_OS_LINUX
    out = openUnnamed(folder);
    if (out < 0 && !unnamedUnsupported(errno))
        return errno;
    unnamed = out >= 0;
#endif
    QByteArray temp;
    bool named = false; // temp is ours to remove
    std::optional<PendingName> pending;
    for (int attempt = 0; out < 0; ++attempt) {
        temp = temporaryName(folder);
        // O_EXCL fails on any existing name, a symbolic link included.
        out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && (errno != EEXIST || attempt == 10))
            return errno;
        named = out >= 0;
    }
    if (named)
        pending.emplace(temp);
    int error = keepMode >= 0 && ::fchmod(out, mode_t(keepMode)) != 0 ? errno : 0;
    if (!error)
        error = copyData(in, out, limit, steps);
    if (!error && ::fsync(out) != 0)
        error = errno;
#ifdef Q_OS_LINUX
    for (int attempt = 0; unnamed && !error && !named; ++attempt) {
        temp = temporaryName(folder);
        error = nameUnnamed(out, temp);
        named = error == 0;
        if (named)
            pending.emplace(temp);
        else if (error == EEXIST && attempt < 10)
            error = 0;
        else
            break;
    }
#endif
    if (::close(out) != 0 && errno != EINTR && !error)
        error = errno;
    if (!error && ::rename(temp.constData(), QFile::encodeName(destination).constData()) != 0)
        error = errno;
    if (error && named)
        ::unlink(temp.constData());
    return error;
}

#ifdef Q_OS_LINUX
constexpr int NotSupported = -1;

// For a target that does not exist yet. The copy gets its name only when complete, so a
// failure or a kill leaves nothing behind. No old content is at stake, so unlike the
// replacement it does not wait for the disk. Returns 0, NotSupported, SourceShort, StoppedCopy,
// or an errno value (EEXIST: an entry took the name meanwhile).
int copyToNewFile(int in, const QString& destination, qint64 limit, TProgressSteps& steps)
{
    const int out = openUnnamed(QFileInfo(destination).absolutePath());
    if (out < 0)
        return unnamedUnsupported(errno) ? NotSupported : errno;
    const QByteArray target = QFile::encodeName(destination);
    int error = copyData(in, out, limit, steps);
    if (!error)
        error = nameUnnamed(out, target);
    if (::close(out) != 0 && errno != EINTR && !error) {
        error = errno;
        ::unlink(target.constData());
    }
    return error;
}
#endif

} // namespace

TCopyResult CopyOpened(QFile& In, const QString& Source, const QString& Destination, qint64 Limit,
                       const TReplaceQuestion& AskReplace, const TCopyProgress& Progress)
{
    const QString destination = QDir::fromNativeSeparators(Destination);
    const auto finish = [&](int error) {
        if (error == 0)
            return TCopyResult{};
        if (error == SourceShort)
            return SourceChanged(Source, SizeChanged());
        if (error == StoppedCopy)
            return Stopped(Destination);
        return Failure(Destination, systemReason(error));
    };
    removeStaleTemporaries(QFileInfo(destination).absolutePath());
    struct stat from;
    if (::fstat(In.handle(), &from) != 0)
        return Failure(Source, systemReason(errno));
    TProgressSteps steps(Progress, Limit >= 0 ? Limit : qint64(from.st_size));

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
            replaceEntry(In.handle(), destination, Limit, S_ISREG(to.st_mode) ? int(to.st_mode & 07777) : -1, steps));
    }
#ifdef Q_OS_LINUX
    if (const int error = copyToNewFile(In.handle(), destination, Limit, steps); error != NotSupported)
        return finish(error);
#endif
    return finish(replaceEntry(In.handle(), destination, Limit, -1, steps));
}

} // namespace verandel::CopyBranches
