/*
 * Matches path prefixes character for character, so "/Data" does not begin "/data/x".
 */
#include "platform/system/NativePath.h"

namespace verandel {

bool NativePathStartsWith(const QString& Path, const QString& Prefix)
{
    return Path.startsWith(Prefix);
}

} // namespace verandel
