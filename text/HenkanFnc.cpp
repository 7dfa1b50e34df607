#include "text/HenkanFnc.h"

#include <cstddef>

namespace verandel {

// One entry per byte 0xA6..0xDF: bits 0-6 the cell in JIS row 0x25, bit 7 set when a
// following voiced or semi-voiced mark combines with the kana.
const unsigned char HanKanaTable[58] = {
    0x72, 0x21, 0x23, 0x25, 0x27, 0x29, 0x63, 0x65, 0x67, 0x43, // ｦ ｧ ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    0x00, 0x22, 0x24, 0x26, 0x28, 0x2A,                         // ｰ ｱ ｲ ｳ ｴ ｵ
    0xAB, 0xAD, 0xAF, 0xB1, 0xB3,                               // ｶ ｷ ｸ ｹ ｺ
    0xB5, 0xB7, 0xB9, 0xBB, 0xBD,                               // ｻ ｼ ｽ ｾ ｿ
    0xBF, 0xC1, 0xC4, 0xC6, 0xC8,                               // ﾀ ﾁ ﾂ ﾃ ﾄ
    0x4A, 0x4B, 0x4C, 0x4D, 0x4E,                               // ﾅ ﾆ ﾇ ﾈ ﾉ
    0xCF, 0xD2, 0xD5, 0xD8, 0xDB,                               // ﾊ ﾋ ﾌ ﾍ ﾎ
    0x5E, 0x5F, 0x60, 0x61, 0x62,                               // ﾏ ﾐ ﾑ ﾒ ﾓ
    0x64, 0x66, 0x68,                                           // ﾔ ﾕ ﾖ
    0x69, 0x6A, 0x6B, 0x6C, 0x6D,                               // ﾗ ﾘ ﾙ ﾚ ﾛ
    0x6F, 0x73, 0x00, 0x00,                                     // ﾜ ﾝ ﾞ ﾟ
};

const std::string HanSymbols =
    "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x3D\x60\x7C\x2D\x5E\x5C\x7E\x7B\x40\x5B"
    "\x2B\x2A\x7D\x3B\x3A\x5D\x3C\x3E\x3F\x5F\xA4\xA1\xA5\x2C\x2E\x2F\xB0\xA2\xA3";

const std::string ZenSymbols =
    "\x81\x40\x81\x49\x81\x68\x81\x94\x81\x90\x81\x93\x81\x95\x81\x66\x81\x69\x81\x6A"
    "\x81\x81\x81\x65\x81\x62\x81\x7C\x81\x4F\x81\x8F\x81\x50\x81\x6F\x81\x97\x81\x6D"
    "\x81\x7B\x81\x96\x81\x70\x81\x47\x81\x46\x81\x6E\x81\x83\x81\x84\x81\x48\x81\x51"
    "\x81\x41\x81\x42\x81\x45\x81\x43\x81\x44\x81\x5E\x81\x5B\x81\x75\x81\x76";

namespace {

constexpr unsigned char VoicedMark = 0xDE;
constexpr unsigned char SemiVoicedMark = 0xDF;
constexpr unsigned char MarkFlag = 0x80;

void AppendCode(std::string& Out, std::uint16_t Code)
{
    Out.push_back(static_cast<char>(Code >> 8));
    Out.push_back(static_cast<char>(Code & 0xFF));
}

bool IsAsciiAlnum(unsigned char C)
{
    return (C >= 0x30 && C <= 0x39) || (C >= 0x41 && C <= 0x5A) || (C >= 0x61 && C <= 0x7A);
}

bool IsHaRow(unsigned char C) { return C >= 0xCA && C <= 0xCE; }

// The full conversion of S[0, N) appended to Out.
void AppendHanToZen(std::string& Out, const unsigned char* S, std::size_t N)
{
    std::size_t I = 0;
    while (I < N) {
        const unsigned char C = S[I];
        if (IsLeadByte(C)) {
            Out.push_back(static_cast<char>(C));
            if (I + 1 < N)
                Out.push_back(static_cast<char>(S[I + 1]));
            I += 2;
            continue;
        }
        if (IsAsciiAlnum(C)) {
            AppendCode(Out, JisToSjis(static_cast<std::uint16_t>(0x2300 + C)));
            ++I;
            continue;
        }
        if ((C >= 0xA6 && C <= 0xAF) || (C >= 0xB1 && C <= 0xDF)) {
            const unsigned char E = HanKanaTable[C - 0xA6];
            ++I;
            if (E == 0) {
                Out.push_back(static_cast<char>(C));
                continue;
            }
            const unsigned char Next = I < N ? S[I] : 0;
            const bool MarkFollows = I < N && (Next == VoicedMark || Next == SemiVoicedMark);
            std::uint16_t K = static_cast<std::uint16_t>(0x2500 + (E & 0x7F));
            if ((E & MarkFlag) && MarkFollows && (Next == VoicedMark || IsHaRow(C))) {
                K = static_cast<std::uint16_t>(K + (Next == VoicedMark ? 1 : 2));
                AppendCode(Out, JisToSjis(K));
                ++I;
            } else {
                // Kana that cannot take the mark (or ﾟ after the ka, sa, ta rows): the mark
                // stands as its own full-width character.
                AppendCode(Out, JisToSjis(K));
                if (MarkFollows) {
                    AppendCode(Out, Next == VoicedMark ? 0x814A : 0x814B);
                    ++I;
                }
            }
            continue;
        }
        if (HanSymbols.find(static_cast<char>(C)) != std::string::npos)
            AppendCode(Out, SymbolToZen(C));
        else
            Out.push_back(static_cast<char>(C));
        ++I;
    }
}

} // namespace

bool IsLeadByte(unsigned char C)
{
    return (C >= 0x81 && C <= 0x9F) || (C >= 0xE0 && C <= 0xFC);
}

std::uint16_t JisToSjis(std::uint16_t Jis)
{
    const unsigned J1 = Jis >> 8;
    const unsigned J2 = Jis & 0xFF;
    unsigned Lead = ((J1 + 1) >> 1) + 0x70;
    if (Lead >= 0xA0)
        Lead += 0x40;
    unsigned Trail;
    if (J1 % 2 == 0) {
        Trail = J2 + 0x7E;
    } else {
        Trail = J2 + 0x1F;
        if (J2 >= 0x60)
            ++Trail;
    }
    return static_cast<std::uint16_t>(((Lead & 0xFF) << 8) | (Trail & 0xFF));
}

std::string CodeToStr(std::uint16_t Code)
{
    std::string R;
    AppendCode(R, Code);
    return R;
}

std::uint16_t SymbolToZen(unsigned char C)
{
    const std::size_t N = HanSymbols.find(static_cast<char>(C));
    if (N == std::string::npos)
        return C;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(ZenSymbols[2 * N]) << 8)
                                      | static_cast<unsigned char>(ZenSymbols[2 * N + 1]));
}

std::string HanToZen(const std::string& S)
{
    std::string R;
    R.reserve(S.size() * 2);
    AppendHanToZen(R, reinterpret_cast<const unsigned char*>(S.data()), S.size());
    return R;
}

std::string HanKanaToZen(const std::string& S)
{
    const auto* P = reinterpret_cast<const unsigned char*>(S.data());
    const std::size_t N = S.size();
    std::string R;
    R.reserve(N + N / 2);
    std::size_t I = 0;
    while (I < N) {
        const unsigned char C = P[I];
        if (IsLeadByte(C)) {
            const std::size_t Len = I + 1 < N ? 2 : 1;
            R.append(S, I, Len);
            I += Len;
        } else if (C < 0xA0 || C > 0xDF) {
            R.push_back(static_cast<char>(C));
            ++I;
        } else {
            const std::size_t Len =
                I + 1 < N && (P[I + 1] == VoicedMark || P[I + 1] == SemiVoicedMark) ? 2 : 1;
            AppendHanToZen(R, P + I, Len);
            I += Len;
        }
    }
    return R;
}

} // namespace verandel
