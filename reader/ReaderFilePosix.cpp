/*
 * Opens a file with POSIX calls and keeps the descriptor only if it is a regular file, taking
 * size, device and inode from that descriptor rather than from the path, so that they describe the
 * file really held.
 */
#include "reader/ReaderFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace verandel {

TReaderFile::~TReaderFile()
{
    if (FHandle >= 0)
        ::close(int(FHandle));
}

TOpenResult TReaderFile::Open(const std::string& Path)
{
    int fd;
    do
        fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // Only a name that does not exist counts as Missing; a refused permission, for one, is Failed.
    if (fd < 0)
        return errno == ENOENT ? TOpenResult::Missing : TOpenResult::Failed;
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return known ? TOpenResult::NotRegular : TOpenResult::Failed;
    }
    // Reading a regular file waits for the disk as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FHandle = fd;
    FSize = std::int64_t(st.st_size);
    FDevice = std::uint64_t(st.st_dev);
    FInode = std::uint64_t(st.st_ino);
    return TOpenResult::Opened;
}

std::int64_t TReaderFile::Read(unsigned char* Into, std::size_t Count)
{
    ssize_t got;
    do
        got = ::read(int(FHandle), Into, Count);
    while (got < 0 && errno == EINTR);
    return std::int64_t(got);
}

// A place past the end is accepted too, and the next Read there gives 0.
bool TReaderFile::Seek(std::int64_t At)
{
    return ::lseek(int(FHandle), off_t(At), SEEK_SET) == off_t(At);
}

} // namespace verandel
