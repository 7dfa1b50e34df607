#include "Cp932Chars.h"
#include "FuzzCheck.h"
#include "tag/TagText.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace verandel;

namespace {

// Single-byte characters of S equal to C, read as a browser decodes CP932.
std::size_t CountSingle(const std::string& S, char C)
{
    std::size_t N = 0;
    fuzz::ForEachChar(S, [&](std::size_t I, std::size_t Len) {
        if (Len == 1 && S[I] == C)
            ++N;
    }, true);
    return N;
}

bool LinkByteNeedsEscape(unsigned char C)
{
    if (C <= 0x20 || C == 0x7F)
        return true;
    switch (C) {
    case '"': case '\'': case '<': case '>': case '=': case '`': case '#': case '?': case '&': case '\\':
        return true;
    default:
        return false;
    }
}

} // namespace

// Any bytes in the three text fields; the choices within the ranges the form offers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FuzzedDataProvider In(Data, Size);
    TTagRequest R;
    R.Mode = In.ConsumeBool() ? mmDirect : mmCopy;
    R.DataKind = In.ConsumeIntegralInRange(0, 1);
    R.NoPicture = In.ConsumeBool();
    R.Voice = In.ConsumeIntegralInRange(0, 2);
    R.Size = In.ConsumeIntegral<std::int32_t>();
    const char Separator = In.ConsumeIntegralInRange<char>(0x20, 0x7E);
    R.Link = In.ConsumeRandomLengthString();
    R.Standby = In.ConsumeRandomLengthString();
    R.Title = In.ConsumeRemainingBytesAsString();

    const std::string Tag = ComposeTagText(R, Separator);

    TTagRequest Empty = R;
    Empty.Link.clear();
    Empty.Standby.clear();
    Empty.Title.clear();
    const std::string Bare = ComposeTagText(Empty, Separator);

    // The fields add no quote of their own: every attribute ends where the markup ends it.
    FUZZ_CHECK(CountSingle(Tag, '"') == CountSingle(Bare, '"'));
    FUZZ_CHECK(Tag.size() >= Bare.size());

    // The unquoted link runs up to the first blank and holds nothing that ends or breaks it.
    const std::string Head = "<object data=";
    FUZZ_CHECK(Tag.compare(0, Head.size(), Head) == 0);
    const std::size_t End = Tag.find(" type=\"application/x-mpeg\"", Head.size());
    FUZZ_CHECK(End != std::string::npos);
    const std::string Link = Tag.substr(Head.size(), End - Head.size());
    fuzz::ForEachChar(Link, [&](std::size_t I, std::size_t Len) {
        FUZZ_CHECK(!(Len == 1 && LinkByteNeedsEscape(static_cast<unsigned char>(Link[I]))));
    }, true);

    // The plain size is the number itself.
    const std::string SizeHead = "<param name=\"size\" value=\"";
    const std::size_t At = Tag.rfind(SizeHead);
    FUZZ_CHECK(At != std::string::npos);
    const std::size_t From = At + SizeHead.size();
    FUZZ_CHECK(Tag.substr(From, Tag.find('"', From) - From) == std::to_string(R.Size));
    return 0;
}
