#include "platform/copy/CopyBranches.h"
#include "platform/copy/RewriteFile.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel::CopyBranches {

namespace {

QString SystemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

ssize_t WriteAll(int Fd, const char* Data, size_t Size)
{
    size_t done = 0;
    while (done < Size) {
        ssize_t n = ::write(Fd, Data + done, Size - done);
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
int CopyData(int In, int Out, qint64 Limit, TProgressSteps& Steps)
{
    if (!Steps.Wrote(0))
        return StoppedCopy;
    qint64 left = BytesToCopy(Limit);
#ifdef Q_OS_LINUX
    // In-kernel copy; falls back to read/write where the file systems do not support it.
    bool copiedAny = false;
    while (left > 0) {
        ssize_t n = ::copy_file_range(In, nullptr, Out, nullptr, size_t(std::min(left, TProgressSteps::Piece)), 0);
        if (n > 0) {
            copiedAny = true;
            left -= n;
            if (!Steps.Wrote(n))
                return StoppedCopy;
            continue;
        }
        if (n == 0) {
            // Some kernels report 0 at once for files of pseudo file systems.
            if (!copiedAny)
                break;
            return Limit >= 0 ? SourceShort : 0;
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
    constexpr qint64 Chunk = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[Chunk]);
    while (left > 0) {
        ssize_t n = ::read(In, buffer.get(), size_t(std::min(left, Chunk)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return Limit >= 0 ? SourceShort : 0;
        if (WriteAll(Out, buffer.get(), size_t(n)) < 0)
            return errno;
        left -= n;
        if (!Steps.Wrote(n))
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

void RemovePending()
{
    for (PendingSlot& slot : pendingSlots)
        if (slot.Ready.load())
            ::unlink(slot.Path);
}

extern "C" void EndOnSignal(int Signal)
{
    RemovePending();
    // Ends as the signal would have ended the process without us.
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
}

void InstallCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old { };
            // An ignored signal (nohup) or another handler stays as it is.
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action { };
            action.sa_handler = EndOnSignal;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
        std::atexit(RemovePending);
    });
}

// Holds a temporary name for removal while it exists.
class PendingName {
public:
    explicit PendingName(const QByteArray& Path)
    {
        if (Path.size() >= qsizetype(sizeof(PendingSlot::Path)))
            return;
        InstallCleanup();
        for (PendingSlot& slot : pendingSlots) {
            bool free = false;
            if (slot.Used.compare_exchange_strong(free, true)) {
                std::memcpy(slot.Path, Path.constData(), size_t(Path.size()) + 1);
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

QByteArray EncodedTemporaryName(const QString& Folder)
{
    return QFile::encodeName(TemporaryName(Folder));
}

// Our own temporary files that a copy or rewrite ended early (a kill) left in the folder. One
// being written is locked by its writer, and the lock goes with the writer, so any other can go at
// once. Each folder is looked at once a process.
void RemoveStaleTemporaries(const QString& Folder)
{
    if (!FirstCopyInto(Folder))
        return;
    DIR* dir = ::opendir(QFile::encodeName(Folder).constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryName(QFile::decodeName(entry->d_name)))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

#ifdef Q_OS_LINUX
// An unnamed file in the folder, so that a kill during the copy leaves nothing behind; -1 with
// errno where the file system has none.
int OpenUnnamed(const QString& Folder)
{
    static const bool procFd = ::access("/proc/self/fd", X_OK) == 0;
    if (!procFd) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // The mode is reduced by the umask as for any new file.
    return ::open(QFile::encodeName(Folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

bool UnnamedUnsupported(int Error)
{
    return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL;
}

// Gives the unnamed file out a name: linkat never follows a symbolic link there and fails with
// EEXIST if the name is taken.
int NameUnnamed(int Out, const QByteArray& Target)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(Out);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, Target.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
#endif

// What a replacement writes and keeps.
struct TReplaceSteps {
    // Writes the content to out: 0, SourceShort, StoppedCopy or errno.
    std::function<int(int Out)> Fill;
    int KeepMode = -1; // the permissions of the file replaced, -1 for those of any new file
    std::optional<std::pair<uid_t, gid_t>> KeepOwner;
    // Asked last, before the new file takes the name: 0, or why it must not.
    std::function<int()> BeforeRename;
};

// Writes a new file in the target's folder and renames it over the entry, which is so
// replaced whatever it is: a symbolic link there is never followed. The content reaches the
// disk before it takes the name, so a crash leaves any old file whole. The new file has no name
// while it is written where the system allows it, else its name goes on a signal; it is locked
// while it exists, so that another run knows it is being written. 0, or what a step answered.
int ReplaceEntry(const QString& Destination, const TReplaceSteps& Steps)
{
    const QString folder = QFileInfo(Destination).absolutePath();
    int out = -1;
    bool unnamed = false;
#ifdef Q_OS_LINUX
    out = OpenUnnamed(folder);
    if (out < 0 && !UnnamedUnsupported(errno))
        return errno;
    unnamed = out >= 0;
#endif
    QByteArray temp;
    bool named = false; // temp is ours to remove
    std::optional<PendingName> pending;
    for (int attempt = 0; out < 0; ++attempt) {
        temp = EncodedTemporaryName(folder);
        // O_EXCL fails on any existing name, a symbolic link included.
        out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && (errno != EEXIST || attempt == 10))
            return errno;
        named = out >= 0;
    }
    if (named)
        pending.emplace(temp);
    int error = ::flock(out, LOCK_EX) != 0 ? errno : 0;
    // Owner first: a change of owner clears the set-user-ID bits the mode then sets again.
    if (!error && Steps.KeepOwner && ::fchown(out, Steps.KeepOwner->first, Steps.KeepOwner->second) != 0)
        error = errno;
    if (!error && Steps.KeepMode >= 0 && ::fchmod(out, mode_t(Steps.KeepMode)) != 0)
        error = errno;
    if (!error)
        error = Steps.Fill(out);
    if (!error && ::fsync(out) != 0)
        error = errno;
#ifdef Q_OS_LINUX
    for (int attempt = 0; unnamed && !error && !named; ++attempt) {
        temp = EncodedTemporaryName(folder);
        error = NameUnnamed(out, temp);
        named = error == 0;
        if (named)
            pending.emplace(temp);
        else if (error == EEXIST && attempt < 10)
            error = 0;
        else
            break;
    }
#endif
    if (!error && Steps.BeforeRename)
        error = Steps.BeforeRename();
    // The lock stays until the name is taken.
    if (!error && ::rename(temp.constData(), QFile::encodeName(Destination).constData()) != 0)
        error = errno;
    if (::close(out) != 0 && errno != EINTR && !error)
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
int CopyToNewFile(int In, const QString& Destination, qint64 Limit, TProgressSteps& Steps)
{
    const int out = OpenUnnamed(QFileInfo(Destination).absolutePath());
    if (out < 0)
        return UnnamedUnsupported(errno) ? NotSupported : errno;
    const QByteArray target = QFile::encodeName(Destination);
    int error = CopyData(In, out, Limit, Steps);
    if (!error)
        error = NameUnnamed(out, target);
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
    const auto finish = [&](int Error) {
        if (Error == 0)
            return TCopyResult{};
        if (Error == SourceShort)
            return SourceChanged(Source, SizeChanged());
        if (Error == StoppedCopy)
            return Stopped(Destination);
        return Failure(Destination, SystemReason(Error));
    };
    RemoveStaleTemporaries(QFileInfo(destination).absolutePath());
    struct stat from;
    if (::fstat(In.handle(), &from) != 0)
        return Failure(Source, SystemReason(errno));
    TProgressSteps steps(Progress, Limit >= 0 ? Limit : qint64(from.st_size));

    // The entry itself, not what a symbolic link there points at.
    if (struct stat to; ::lstat(QFile::encodeName(destination).constData(), &to) == 0) {
        // Same inode also catches other spellings and hard links.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return Failure(Source, SameFile());
        if (S_ISDIR(to.st_mode))
            return Failure(Destination, SystemReason(EISDIR));
        if (!AskReplace(Destination))
            return {TCopyResult::Declined, Destination, {}};
        TReplaceSteps replace;
        replace.Fill = [&](int Out) { return CopyData(In.handle(), Out, Limit, steps); };
        replace.KeepMode = S_ISREG(to.st_mode) ? int(to.st_mode & 07777) : -1;
        return finish(ReplaceEntry(destination, replace));
    }
#ifdef Q_OS_LINUX
    if (const int error = CopyToNewFile(In.handle(), destination, Limit, steps); error != NotSupported)
        return finish(error);
#endif
    TReplaceSteps replace;
    replace.Fill = [&](int Out) { return CopyData(In.handle(), Out, Limit, steps); };
    return finish(ReplaceEntry(destination, replace));
}

namespace {

// A rewrite's answer when the file changed after it was read.
constexpr int FileChanged = -3;

bool SameState(const struct stat& A, const struct stat& B)
{
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino && A.st_size == B.st_size
        && A.st_mtim.tv_sec == B.st_mtim.tv_sec && A.st_mtim.tv_nsec == B.st_mtim.tv_nsec
        && A.st_ctim.tv_sec == B.st_ctim.tv_sec && A.st_ctim.tv_nsec == B.st_ctim.tv_nsec;
}

// All of fd from its start, at most limit bytes; errno, or FileChanged when there are more.
int ReadAll(int Fd, qint64 Size, qint64 Limit, QByteArray& Bytes)
{
    if (Size > Limit)
        return FileChanged;
    Bytes.resize(Size + 1);
    qint64 done = 0;
    for (;;) {
        const ssize_t n = ::read(Fd, Bytes.data() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += n;
        if (done > Size)
            return FileChanged;
    }
    Bytes.resize(done);
    return done == Size ? 0 : FileChanged;
}

} // namespace

} // namespace verandel::CopyBranches

namespace verandel {

TRewriteResult RewriteFile(const QString& Path, qint64 Limit, const TRewrite& Rewrite)
{
    using namespace CopyBranches;
    const auto failed = [](int Error) { return TRewriteResult{TRewriteResult::rwFailed, SystemReason(Error)}; };
    const QString target = QFileInfo(QDir::fromNativeSeparators(Path)).canonicalFilePath();
    if (target.isEmpty())
        return failed(ENOENT);
    RemoveStaleTemporaries(QFileInfo(target).absolutePath());
    const QByteArray name = QFile::encodeName(target);
    const int in = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return failed(errno);
    const auto closeIn = qScopeGuard([in] { ::close(in); });
    struct stat before;
    if (::fstat(in, &before) != 0)
        return failed(errno);
    if (!S_ISREG(before.st_mode))
        return {TRewriteResult::rwFailed, QStringLiteral("not a regular file")};
    if (before.st_nlink > 1)
        return {TRewriteResult::rwHardLinks, {}};
    QByteArray current;
    if (const int error = ReadAll(in, before.st_size, Limit, current))
        return error == FileChanged ? TRewriteResult{TRewriteResult::rwChanged, {}} : failed(error);
    const std::optional<QByteArray> content = Rewrite(current);
    if (!content)
        return {TRewriteResult::rwChanged, {}};
    TReplaceSteps steps;
    steps.Fill = [&](int Out) { return WriteAll(Out, content->constData(), size_t(content->size())) < 0 ? errno : 0; };
    steps.KeepMode = int(before.st_mode & 07777);
    steps.KeepOwner = std::pair{before.st_uid, before.st_gid};
    steps.BeforeRename = [&] {
        struct stat now;
        if (::lstat(name.constData(), &now) != 0)
            return errno;
        return SameState(now, before) ? 0 : FileChanged;
    };
    const int error = ReplaceEntry(target, steps);
    if (error == FileChanged)
        return {TRewriteResult::rwChanged, {}};
    return error ? failed(error) : TRewriteResult{};
}

} // namespace verandel
