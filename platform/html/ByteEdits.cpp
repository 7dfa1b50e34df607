/*
 * Builds the edited page in one left-to-right pass, copying the untouched bytes before each edit
 * and then its replacement.
 */
#include "platform/html/ByteEdits.h"

#include <algorithm>
#include <stdexcept>

namespace verandel {

std::string ApplyEdits(std::string_view Page, std::vector<TByteEdit> Edits)
{
    std::sort(Edits.begin(), Edits.end(), [](const TByteEdit& A, const TByteEdit& B) { return A.Begin < B.Begin; });
    std::string r;
    r.reserve(Page.size() + 64);
    std::size_t done = 0;
    for (const TByteEdit& e : Edits) {
        // Begin equal to done passes, so edits may touch; a throw leaves the caller's page
        // untouched.
        if (e.Begin < done || e.End < e.Begin || e.End > Page.size())
            throw std::invalid_argument("overlapping or misplaced edit");
        r.append(Page, done, e.Begin - done);
        r += e.Bytes;
        done = e.End;
    }
    r.append(Page, done, std::string_view::npos);
    return r;
}

} // namespace verandel
