#include "platform/html/ByteEdits.h"
#include "platform/html/CharacterReferences.h"
#include "platform/html/MovieTags.h"
#include "platform/html/TextPlace.h"
#include "tests/support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace verandel;

namespace {

void CheckValue(const std::string& Page, const TAttributeValue& V)
{
    if (!V.Present)
        return;
    FUZZ_CHECK(V.Begin <= V.End && V.End <= Page.size());
    FUZZ_CHECK(V.Offset <= V.Begin || !V.Assigned);
    if (V.Quote)
        FUZZ_CHECK(V.In(Page).find(V.Quote) == std::string_view::npos);
    (void)DecodeAttributeText(V.In(Page), V.Quote);
}

} // namespace

// Input: a page. Every tag found lies where it says; its size's value, replaced by digits,
// changes only those bytes, and the page so edited holds the same tags.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string page(reinterpret_cast<const char*>(Data), Size);
    THtmlLimits limits;
    limits.MaxTreeBytes = 64u << 20;
    const TPageScan scan = ScanPage(page, limits);
    if (scan.Outcome != THtmlOutcome::hoParsed)
        return 0;
    const TLineIndex lines(page);
    std::vector<TByteEdit> edits;
    std::size_t last = 0;
    for (const TMovieTag& tag : scan.Tags) {
        FUZZ_CHECK(tag.Offset < page.size() && page[tag.Offset] == '<');
        FUZZ_CHECK(tag.Offset >= last);
        last = tag.Offset;
        const TTextPlace place = lines.At(tag.Offset);
        FUZZ_CHECK(place.Line >= 1 && place.Column >= 1 && place.Column <= tag.Offset + 1);
        for (const TAttributeValue* v : {&tag.Data, &tag.Type, &tag.Copyright, &tag.Standby, &tag.Title.Value,
                                         &tag.Size.Value, &tag.Disposition.Value})
            CheckValue(page, *v);
        if (tag.Size.Present && tag.Size.Value.Assigned && tag.Size.Value.Quote)
            edits.push_back({tag.Size.Value.Begin, tag.Size.Value.End, "20104"});
    }
    if (edits.empty())
        return 0;
    // A value of two params may be one attribute's (a param in two objects): edit each once.
    std::vector<TByteEdit> once;
    for (const TByteEdit& e : edits)
        if (once.empty() || e.Begin >= once.back().End)
            once.push_back(e);
    const std::string edited = ApplyEdits(page, once);
    const TPageScan again = ScanPage(edited, limits);
    if (again.Outcome != THtmlOutcome::hoParsed)
        return 0;
    FUZZ_CHECK(again.Tags.size() == scan.Tags.size());
    return 0;
}
