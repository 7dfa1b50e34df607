#include "platform/html/GumboLibrary.h"

namespace verandel {

const TGumboLibrary* GumboLibrary(std::string*)
{
    // Linked in statically: nothing to open.
    static const TGumboLibrary library{&gumbo_parse_with_options, &kGumboDefaultOptions};
    return &library;
}

} // namespace verandel
