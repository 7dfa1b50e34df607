/*
 * Runs arbitrary bytes as CP932 text through the half-width to full-width conversions. The kana
 * result must match a reference implementation, and the string, buffer and two-piece routes must
 * agree. Converting either result again must change nothing.
 */
#include "tests/support/Cp932Chars.h"
#include "tests/support/FuzzCheck.h"
#include "tests/support/HanKanaReference.h"
#include "text/HenkanFnc.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace verandel;

namespace {

bool IsHalfKana(unsigned char C)
{
    // 0xDE and 0xDF, the half-width voiced marks, lie outside the range, so a result may still
    // hold them.
    return C >= 0xA1 && C <= 0xDD;
}

bool IsAsciiAlnum(unsigned char C)
{
    return (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// No single-byte character of the result matches Left.
template <typename P>
bool NoneLeft(const std::string& R, P Left)
{
    bool Ok = true;
    fuzz::ForEachChar(R, [&](std::size_t I, std::size_t Len) {
        // A trail byte can have the same code as a letter or half-width kana, so only whole
        // characters of length 1 are tested.
        if (Len == 1 && Left(static_cast<unsigned char>(R[I])))
            Ok = false;
    });
    return Ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string S(reinterpret_cast<const char*>(Data), Size);

    const std::string Kana = HanKanaToZen(S);
    FUZZ_CHECK(Kana.size() >= S.size());
    FUZZ_CHECK(NoneLeft(Kana, IsHalfKana));
    FUZZ_CHECK(HanKanaToZen(Kana) == Kana);
    FUZZ_CHECK(Kana == reference::HanKanaToZen(S));

    // Into a buffer of exactly twice the size (AddressSanitizer guards its end), and in two
    // pieces cut where HanKanaPieceEnd allows.
    std::vector<char> Out(2 * Size);
    const char* End = HanKanaToZen(S.data(), Size, Out.data());
    FUZZ_CHECK(Kana == std::string(Out.data(), static_cast<std::size_t>(End - Out.data())));
    // Size / 2 may fall inside a character: cut between 83 and B1, the B1 would be read as a
    // half-width kana.
    const std::size_t Cut = HanKanaPieceEnd(S.data(), Size / 2);
    FUZZ_CHECK(HanKanaToZen(S.substr(0, Cut)) + HanKanaToZen(S.substr(Cut)) == Kana);

    const std::string Zen = HanToZen(S);
    FUZZ_CHECK(NoneLeft(Zen, [](unsigned char C) { return IsHalfKana(C) || IsAsciiAlnum(C); }));
    FUZZ_CHECK(HanToZen(Zen) == Zen);
    return 0;
}
