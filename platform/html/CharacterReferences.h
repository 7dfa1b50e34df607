#pragma once
#include <string>
#include <string_view>

namespace verandel {

// An attribute's value as written in UTF-8 (Quote as it was quoted: '"', '\'' or 0) with its
// character references replaced as a browser replaces them ("&amp;", "&#21205;", "&quot").
std::string DecodeAttributeText(std::string_view Written, char Quote);

} // namespace verandel
