#include "platform/system/NativePath.h"

#include <qt_windows.h>

namespace verandel {

bool NativePathStartsWith(const QString& Path, const QString& Prefix)
{
    if (Path.size() < Prefix.size())
        return false;
    // The comparison the file system makes: one upper-case table, no locale.
    return CompareStringOrdinal(reinterpret_cast<LPCWCH>(Path.utf16()), int(Prefix.size()),
                                reinterpret_cast<LPCWCH>(Prefix.utf16()), int(Prefix.size()), TRUE)
        == CSTR_EQUAL;
}

} // namespace verandel
