#include "platform/ShellCopyFile.h"

#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel {

namespace {

int fail(const QString& file, const QString& reason)
{
    ShowMessage(QApplication::activeWindow(), mtError, QStringLiteral("エラー"),
                QStringLiteral("「%1」をコピーできませんでした。\n%2").arg(file, reason));
    return ShellCopyFailed;
}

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

} // namespace

int ShellCopyFile(const QString& Source, const QString& Destination)
{
    const QString source = QDir::fromNativeSeparators(Source);
    const QString destination = QDir::fromNativeSeparators(Destination);

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(Source, in.errorString());
    struct stat from;
    if (::fstat(in.handle(), &from) != 0)
        return fail(Source, systemReason(errno));

    struct stat to;
    if (::stat(QFile::encodeName(destination).constData(), &to) == 0) {
        // Same inode also catches other spellings, symbolic and hard links.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino)
            return fail(Source, QStringLiteral("コピー元とコピー先が同じファイルです。"));
        if (S_ISDIR(to.st_mode))
            return fail(Destination, systemReason(EISDIR));
        if (!AskYesNo(QApplication::activeWindow(), QStringLiteral("ファイルの上書き確認"),
                      QStringLiteral("「%1」は既に存在します。\n置き換えますか?").arg(Destination)))
            return ShellCopyDeclined;
    }

    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return fail(Destination, out.errorString());
    if (int error = copyData(in.handle(), out.handle())) {
        out.cancelWriting();
        return fail(Destination, systemReason(error));
    }
    if (!out.commit())
        return fail(Destination, out.errorString());
    return 0;
}

} // namespace verandel
