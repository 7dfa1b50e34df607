#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace verandel {

// A place in a page as editors count it: the line (1-based; a line ends in LF, CR LF or a lone
// CR) and the column, 1-based, in bytes from the line's start.
struct TTextPlace {
    std::size_t Line = 1;
    std::size_t Column = 1;
    bool operator==(const TTextPlace&) const = default;
};

// The line starts of a page, for many places to be found in it.
class TLineIndex {
public:
    explicit TLineIndex(std::string_view Page);
    TTextPlace At(std::size_t Offset) const;

private:
    std::vector<std::size_t> FStarts;
};

} // namespace verandel
