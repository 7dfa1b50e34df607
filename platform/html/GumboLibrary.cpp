/*
 * Scans the attribute vector in order and returns the first exact, case-sensitive match, a pointer
 * into the parsed tree.
 */
#include "platform/html/GumboLibrary.h"

#include <cstring>

namespace verandel {

const GumboAttribute* AttributeNamed(const GumboVector& Attributes, const char* Name)
{
    for (unsigned i = 0; i < Attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(Attributes.data[i]);
        if (std::strcmp(attribute->name, Name) == 0)
            return attribute;
    }
    return nullptr;
}

} // namespace verandel
