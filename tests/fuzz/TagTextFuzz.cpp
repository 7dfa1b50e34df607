#include "tests/support/Cp932Chars.h"
#include "tests/support/FuzzCheck.h"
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
    fuzz::ForEachChar(
        S,
        [&](std::size_t I, std::size_t Len) {
            if (Len == 1 && S[I] == C)
                ++N;
        },
        true);
    return N;
}

bool LinkByteNeedsEscape(unsigned char C)
{
    if (C <= 0x20 || C == 0x7F)
        return true;
    switch (C) {
    case '"':
    case '\'':
    case '<':
    case '>':
    case '=':
    case '`':
    case '#':
    case '?':
    case '&':
    case '\\':
        return true;
    default:
        return false;
    }
}

// The text of an attribute as a browser reads it back: the character reference the tag
// writes for a quote is a quote again.
std::string Unescape(const std::string& S)
{
    std::string R;
    for (std::size_t I = 0; I < S.size();) {
        if (S.compare(I, 6, "&quot;") == 0) {
            R.push_back('"');
            I += 6;
        } else {
            R.push_back(S[I++]);
        }
    }
    return R;
}

// The value of the attribute that starts right after Head.
std::string Attribute(const std::string& Tag, const std::string& Head)
{
    const std::size_t From = Tag.find(Head);
    FUZZ_CHECK(From != std::string::npos);
    const std::size_t To = Tag.find('"', From + Head.size());
    FUZZ_CHECK(To != std::string::npos);
    return Tag.substr(From + Head.size(), To - From - Head.size());
}

// A number grouped in threes by Separator, read back; false when it is not so grouped.
bool ReadGrouped(const std::string& S, char Separator, std::int64_t& Value)
{
    const bool Negative = !S.empty() && S[0] == '-';
    const std::string Body = S.substr(Negative ? 1 : 0);
    const std::size_t N = Body.size();
    // Groups of three from the right; the first place is never a separator's.
    if (N == 0 || N % 4 == 0)
        return false;
    std::int64_t Magnitude = 0;
    for (std::size_t I = 0; I < N; ++I) {
        const bool SeparatorPlace = (N - I) % 4 == 0;
        if (SeparatorPlace) {
            if (Body[I] != Separator)
                return false;
            continue;
        }
        if (Body[I] < '0' || Body[I] > '9' || Magnitude > (std::int64_t(1) << 40))
            return false;
        Magnitude = Magnitude * 10 + (Body[I] - '0');
    }
    Value = Negative ? -Magnitude : Magnitude;
    return true;
}

} // namespace

// Any bytes in the three text fields; the choices within the ranges the form offers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    FuzzedDataProvider In(Data, Size);
    TTagRequest R;
    R.Mode = In.ConsumeBool() ? mmDirect : mmCopy;
    R.DataKind = static_cast<TDataKind>(In.ConsumeIntegralInRange(0, 1));
    R.NoPicture = In.ConsumeBool();
    R.Voice = static_cast<TVoice>(In.ConsumeIntegralInRange(0, 2));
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
    fuzz::ForEachChar(
        Link,
        [&](std::size_t I, std::size_t Len) {
            FUZZ_CHECK(!(Len == 1 && LinkByteNeedsEscape(static_cast<unsigned char>(Link[I]))));
        },
        true);

    // The size in the standby text reads back as the number.
    const std::string Byte = "byte)";
    if (Separator != '"') {
        const std::string Alone = Attribute(Bare, "standby=\"");
        FUZZ_CHECK(Alone.size() > 2 + Byte.size() && Alone.compare(0, 2, " (") == 0);
        FUZZ_CHECK(Alone.compare(Alone.size() - Byte.size(), Byte.size(), Byte) == 0);
        const std::string Grouped = Alone.substr(2, Alone.size() - 2 - Byte.size());
        std::int64_t Read = 0;
        FUZZ_CHECK(ReadGrouped(Grouped, Separator, Read) && Read == R.Size);

        // Title and standby text read back as typed. A text holding "&" may spell character
        // references of its own, which the tag passes on for the browser.
        if (R.Standby.find('&') == std::string::npos)
            FUZZ_CHECK(Unescape(Attribute(Tag, "standby=\"")) == R.Standby + Alone);
    }
    if (R.Title.find('&') == std::string::npos)
        FUZZ_CHECK(Unescape(Attribute(Tag, "<param name=\"title\" value=\"")) == R.Title);

    // The plain size is the number itself.
    const std::string SizeHead = "<param name=\"size\" value=\"";
    const std::size_t At = Tag.rfind(SizeHead);
    FUZZ_CHECK(At != std::string::npos);
    const std::size_t From = At + SizeHead.size();
    FUZZ_CHECK(Tag.substr(From, Tag.find('"', From) - From) == std::to_string(R.Size));
    return 0;
}
