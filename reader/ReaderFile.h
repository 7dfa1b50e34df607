#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "reader/protocol/MovieReader.h"

namespace verandel {

enum class TOpenResult { Opened, Missing, NotRegular, Failed };

// The one file a request names, opened for reading without waiting on a named pipe or a device
// and kept open only when it is a regular file (a half for each system).
class TReaderFile {
public:
    TReaderFile() = default;
    ~TReaderFile();
    TReaderFile(const TReaderFile&) = delete;
    TReaderFile& operator=(const TReaderFile&) = delete;

    TOpenResult Open(const std::string& Path);
    // Whether the open file is still the one the program measured: a name swapped meanwhile
    // for a pipe or another file is not read.
    bool IsMeasured(const TReadRequest& Request) const
    {
        if (FSize != Request.Size)
            return false;
        return (Request.Device == 0 && Request.Inode == 0) || (FDevice == Request.Device && FInode == Request.Inode);
    }
    std::int64_t Size() const { return FSize; }
    // Up to Count bytes from where the file stands: how many, 0 at its end, -1 on a failure.
    std::int64_t Read(unsigned char* Into, std::size_t Count);
    bool Seek(std::int64_t At);

private:
    std::intptr_t FHandle = -1; // the descriptor, or on Windows the handle
    std::int64_t FSize = 0;
    std::uint64_t FDevice = 0;
    std::uint64_t FInode = 0;
};

} // namespace verandel
