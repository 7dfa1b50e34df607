#pragma once
#include <gumbo.h>

#include <cstddef>
#include <string>

namespace verandel {

// What pages are parsed with: Gumbo's parse and its default options. On Linux the library is
// opened for the first page parsed, not at the program's start, which (the window's) seldom
// needs it; Windows links it in.
struct TGumboLibrary {
    GumboOutput* (*ParseWithOptions)(const GumboOptions* Options, const char* Buffer, std::size_t Length) = nullptr;
    const GumboOptions* DefaultOptions = nullptr;
};

// Null when the library cannot be opened; Why then says why.
const TGumboLibrary* GumboLibrary(std::string* Why = nullptr);

// The attribute of an element by its name in lower case, as Gumbo keeps names; null for none.
const GumboAttribute* AttributeNamed(const GumboVector& Attributes, const char* Name);

} // namespace verandel
