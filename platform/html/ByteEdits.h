#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verandel {

// Bytes to put in place of Page's bytes from Begin to End.
struct TByteEdit {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::string Bytes;
};

// The page with the edits made and every other byte as it was. The edits come in any order;
// they must not overlap.
std::string ApplyEdits(std::string_view Page, std::vector<TByteEdit> Edits);

} // namespace verandel
