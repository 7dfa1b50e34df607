/*
 * Opens a regular disk file through Win32 for reading in order, and records its size, volume
 * serial number and file index, by which it can be told from another file. Open must return Opened
 * before Read or Seek is called, since both work on the handle it stores. The handle is held as an
 * integer, with -1 for none, and the destructor closes it.
 */
#include "reader/ReaderFile.h"

#include <windows.h>

#include <string>

namespace verandel {

namespace {

HANDLE HandleOf(std::intptr_t Handle)
{
    return reinterpret_cast<HANDLE>(Handle);
}

std::wstring Wide(const std::string& Text)
{
    // The first call only measures. Text that is empty or not valid UTF-8 measures 0, so the
    // result is empty and Open answers Failed.
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), int(Text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Text.data(), int(Text.size()), wide.data(), size);
    return wide;
}

} // namespace

TReaderFile::~TReaderFile()
{
    if (FHandle != -1)
        CloseHandle(HandleOf(FHandle));
}

TOpenResult TReaderFile::Open(const std::string& Path)
{
    const std::wstring name = Wide(Path);
    if (name.empty())
        return TOpenResult::Failed;
    // Pipes and devices (\\.\pipe\..., NUL, CON) have no attributes of a file; folders do not open.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TOpenResult::Missing
                                                                              : TOpenResult::Failed;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return TOpenResult::NotRegular;
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return TOpenResult::Failed;
    BY_HANDLE_FILE_INFORMATION info;
    // Checked again on the open handle, because the path may have come to name something else
    // since its attributes were read.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        return TOpenResult::NotRegular;
    }
    FHandle = reinterpret_cast<std::intptr_t>(handle);
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
    FSize = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    FDevice = info.dwVolumeSerialNumber;
    FInode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return TOpenResult::Opened;
}

std::int64_t TReaderFile::Read(unsigned char* Into, std::size_t Count)
{
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with no bytes, so 0 means the end and -1 a failure.
    if (!ReadFile(HandleOf(FHandle), Into, DWORD(Count), &got, nullptr))
        return -1;
    return std::int64_t(got);
}

bool TReaderFile::Seek(std::int64_t At)
{
    LARGE_INTEGER to;
    to.QuadPart = At;
    return SetFilePointerEx(HandleOf(FHandle), to, nullptr, FILE_BEGIN);
}

} // namespace verandel
