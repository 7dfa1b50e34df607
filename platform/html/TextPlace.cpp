/*
 * Records the offset at which each line of a page starts in one pass, then finds an offset's line
 * by binary search.
 */
#include "platform/html/TextPlace.h"

#include <algorithm>

namespace verandel {

TLineIndex::TLineIndex(std::string_view Page) : FStarts{0}
{
    for (std::size_t i = 0; i < Page.size(); ++i) {
        // Steps onto the LF, so that CR LF starts one line, not two.
        if (Page[i] == '\r' && i + 1 < Page.size() && Page[i + 1] == '\n')
            ++i;
        if (Page[i] == '\n' || Page[i] == '\r')
            FStarts.push_back(i + 1);
    }
}

TTextPlace TLineIndex::At(std::size_t Offset) const
{
    const auto next = std::upper_bound(FStarts.begin(), FStarts.end(), Offset);
    const std::size_t line = std::size_t(next - FStarts.begin());
    return {line, Offset - FStarts[line - 1] + 1};
}

} // namespace verandel
