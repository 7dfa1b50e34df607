/*
 * Opens the file by descriptor first, checks what was opened, and only then hands the descriptor
 * to the QFile, whose file name must be set beforehand.
 */
#include "platform/system/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel {

TOpenResult OpenRegularFile(QFile& File, QString& Reason)
{
    const QString notRegular = QStringLiteral("not a regular file");
    const QByteArray path = QFile::encodeName(File.fileName());
    int fd;
    // O_NONBLOCK keeps the open from waiting for a named pipe's writer.
    do
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Kept at once, as building Reason may change errno and the result still depends on it.
        const int error = errno;
        Reason = QString::fromLocal8Bit(std::strerror(error));
        return error == ENOENT ? TOpenResult::Missing : TOpenResult::Failed;
    }
    struct stat st;
    // Asks about the descriptor, not the path, so a file swapped in under the name meanwhile
    // cannot be mistaken for the opened one.
    if (::fstat(fd, &st) != 0) {
        Reason = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return TOpenResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        Reason = notRegular;
        ::close(fd);
        return TOpenResult::NotRegular;
    }
    // Reading a regular file waits for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From a successful open on, File owns the descriptor and closes it.
    if (!File.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        Reason = File.errorString();
        ::close(fd);
        return TOpenResult::Failed;
    }
    return TOpenResult::Opened;
}

} // namespace verandel
