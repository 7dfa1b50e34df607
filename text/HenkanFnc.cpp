#include "text/HenkanFnc.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace verandel {

// One entry per byte 0xA6..0xDF: bits 0-6 the cell in JIS row 0x25, bit 7 set when a
// following voiced or semi-voiced mark combines with the kana.
const unsigned char HanKanaTable[58] = {
    0x72, 0x21, 0x23, 0x25, 0x27, 0x29, 0x63, 0x65, 0x67, 0x43, // ｦ ｧ ｨ ｩ ｪ ｫ ｬ ｭ ｮ ｯ
    0x00, 0x22, 0x24, 0x26, 0x28, 0x2A, // ｰ ｱ ｲ ｳ ｴ ｵ
    0xAB, 0xAD, 0xAF, 0xB1, 0xB3, // ｶ ｷ ｸ ｹ ｺ
    0xB5, 0xB7, 0xB9, 0xBB, 0xBD, // ｻ ｼ ｽ ｾ ｿ
    0xBF, 0xC1, 0xC4, 0xC6, 0xC8, // ﾀ ﾁ ﾂ ﾃ ﾄ
    0x4A, 0x4B, 0x4C, 0x4D, 0x4E, // ﾅ ﾆ ﾇ ﾈ ﾉ
    0xCF, 0xD2, 0xD5, 0xD8, 0xDB, // ﾊ ﾋ ﾌ ﾍ ﾎ
    0x5E, 0x5F, 0x60, 0x61, 0x62, // ﾏ ﾐ ﾑ ﾒ ﾓ
    0x64, 0x66, 0x68, // ﾔ ﾕ ﾖ
    0x69, 0x6A, 0x6B, 0x6C, 0x6D, // ﾗ ﾘ ﾙ ﾚ ﾛ
    0x6F, 0x73, 0x00, 0x00, // ﾜ ﾝ ﾞ ﾟ
};

const std::string HanSymbols = "\x20\x21\x22\x23\x24\x25\x26\x27\x28\x29\x3D\x60\x7C\x2D\x5E\x5C\x7E\x7B\x40\x5B"
                               "\x2B\x2A\x7D\x3B\x3A\x5D\x3C\x3E\x3F\x5F\xA4\xA1\xA5\x2C\x2E\x2F\xB0\xA2\xA3";

const std::string ZenSymbols = "\x81\x40\x81\x49\x81\x68\x81\x94\x81\x90\x81\x93\x81\x95\x81\x66\x81\x69\x81\x6A"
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

bool IsHaRow(unsigned char C)
{
    return C >= 0xCA && C <= 0xCE;
}

constexpr bool IsLead(unsigned char C)
{
    return (C >= 0x81 && C <= 0x9F) || (C >= 0xE0 && C <= 0xFC);
}

// Bytes that HanKanaToZen hands to HanToZen, alone or with a mark after them.
constexpr bool IsHalfWidth(unsigned char C)
{
    return C >= 0xA0 && C <= 0xDF;
}

constexpr bool IsMark(unsigned char C)
{
    return C == VoicedMark || C == SemiVoicedMark;
}

// The full conversion of S[0, N) appended to Out.
void AppendHanToZen(std::string& Out, const unsigned char* S, std::size_t N)
{
    std::size_t i = 0;
    while (i < N) {
        const unsigned char c = S[i];
        if (IsLeadByte(c)) {
            Out.push_back(static_cast<char>(c));
            if (i + 1 < N)
                Out.push_back(static_cast<char>(S[i + 1]));
            i += 2;
            continue;
        }
        if (IsAsciiAlnum(c)) {
            AppendCode(Out, JisToSjis(static_cast<std::uint16_t>(0x2300 + c)));
            ++i;
            continue;
        }
        if ((c >= 0xA6 && c <= 0xAF) || (c >= 0xB1 && c <= 0xDF)) {
            const unsigned char e = HanKanaTable[c - 0xA6];
            ++i;
            if (e == 0) {
                Out.push_back(static_cast<char>(c));
                continue;
            }
            const unsigned char next = i < N ? S[i] : 0;
            const bool markFollows = i < N && IsMark(next);
            std::uint16_t k = static_cast<std::uint16_t>(0x2500 + (e & 0x7F));
            if ((e & MarkFlag) && markFollows && (next == VoicedMark || IsHaRow(c))) {
                k = static_cast<std::uint16_t>(k + (next == VoicedMark ? 1 : 2));
                AppendCode(Out, JisToSjis(k));
                ++i;
            } else {
                // Kana that cannot take the mark (or ﾟ after the ka, sa, ta rows): the mark
                // stands as its own full-width character.
                AppendCode(Out, JisToSjis(k));
                if (markFollows) {
                    AppendCode(Out, next == VoicedMark ? 0x814A : 0x814B);
                    ++i;
                }
            }
            continue;
        }
        if (HanSymbols.find(static_cast<char>(c)) != std::string::npos)
            AppendCode(Out, SymbolToZen(c));
        else
            Out.push_back(static_cast<char>(c));
        ++i;
    }
}

} // namespace

bool IsLeadByte(unsigned char C)
{
    return IsLead(C);
}

std::uint16_t JisToSjis(std::uint16_t Jis)
{
    const unsigned j1 = Jis >> 8;
    const unsigned j2 = Jis & 0xFF;
    unsigned lead = ((j1 + 1) >> 1) + 0x70;
    if (lead >= 0xA0)
        lead += 0x40;
    unsigned trail;
    if (j1 % 2 == 0) {
        trail = j2 + 0x7E;
    } else {
        trail = j2 + 0x1F;
        if (j2 >= 0x60)
            ++trail;
    }
    return static_cast<std::uint16_t>(((lead & 0xFF) << 8) | (trail & 0xFF));
}

std::string CodeToStr(std::uint16_t Code)
{
    std::string r;
    AppendCode(r, Code);
    return r;
}

std::uint16_t SymbolToZen(unsigned char C)
{
    const std::size_t n = HanSymbols.find(static_cast<char>(C));
    if (n == std::string::npos)
        return C;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(ZenSymbols[2 * n]) << 8)
                                      | static_cast<unsigned char>(ZenSymbols[2 * n + 1]));
}

std::string HanToZen(const std::string& S)
{
    std::string r;
    r.reserve(S.size() * 2);
    AppendHanToZen(r, reinterpret_cast<const unsigned char*>(S.data()), S.size());
    return r;
}

std::string HanKanaToZen(const std::string& S)
{
    std::string r(2 * S.size(), '\0');
    r.resize(static_cast<std::size_t>(HanKanaToZen(S.data(), S.size(), r.data()) - r.data()));
    return r;
}

namespace {

struct TWide {
    unsigned char Bytes[4];
    unsigned char Len; // bytes written
    unsigned char Read; // bytes consumed: the byte and the mark after it, if any
};

// HanToZen of each byte 0xA0-0xDF alone, before ﾞ and before ﾟ: the pieces HanKanaToZen is made of.
struct TWideTable {
    alignas(8) TWide Of[64][4]; // one more than needed, for indexing by shifts
};

const TWideTable& WideTable()
{
    static const TWideTable table = [] {
        TWideTable t{};
        for (int c = 0xA0; c <= 0xDF; ++c) {
            for (int m = 0; m < 3; ++m) {
                const unsigned char in[2] = {static_cast<unsigned char>(c), static_cast<unsigned char>(0xDD + m)};
                std::string out;
                AppendHanToZen(out, in, m == 0 ? 1 : 2);
                TWide& w = t.Of[c - 0xA0][m];
                std::memcpy(w.Bytes, out.data(), out.size()); // at most 4 bytes
                w.Len = static_cast<unsigned char>(out.size());
                w.Read = static_cast<unsigned char>(m == 0 ? 1 : 2);
            }
        }
        return t;
    }();
    return table;
}

// Bit I set when the high bit of byte I (in memory order) of the word is set.
std::uint64_t Gather(std::uint64_t Word)
{
    std::uint64_t high = Word & 0x8080808080808080u;
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i)
            swapped |= ((high >> (8 * i)) & 0xFF) << (56 - 8 * i);
        high = swapped;
    }
    return (high * 0x0002040810204081u) >> 56;
}

// For a block of 64 bytes, one bit per byte: Takes, the byte is a lead byte or a half-width byte
// before a mark, so that a character starting there takes the next byte too; Half, 0xA0-0xDF.
struct TClasses {
    std::uint64_t Takes = 0;
    std::uint64_t Half = 0;
};

// 0xFF when C lies in [Lo, Hi], else 0; written so that compilers turn it into vector compares.
unsigned char Within(unsigned char C, unsigned char Lo, unsigned char Hi)
{
    return static_cast<unsigned char>(C - Lo) <= Hi - Lo ? 0xFF : 0;
}

// Reads 65 bytes. The flags are worked out a byte at a time (a loop compilers vectorize) and
// gathered into bits eight at a time.
TClasses Classify(const unsigned char* P)
{
    unsigned char flags[64];
    for (int i = 0; i < 64; ++i) {
        const unsigned char c = P[i];
        const unsigned char d = P[i + 1];
        // Lead bytes and half-width bytes together make up 0x81-0xFC.
        const unsigned char leadOrHalf = Within(c, 0x81, 0xFC);
        const unsigned char half = Within(c, 0xA0, 0xDF);
        const unsigned char mark = Within(d, VoicedMark, SemiVoicedMark);
        flags[i] = static_cast<unsigned char>((leadOrHalf & ~(half & ~mark) & 0x80) | (half & 0x40));
    }
    TClasses classes;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t w;
        std::memcpy(&w, flags + 8 * i, 8);
        classes.Takes |= Gather(w) << (8 * i);
        classes.Half |= Gather(w << 1) << (8 * i);
    }
    return classes;
}

// The bytes that belong to the character before them, given the bytes whose character, when one
// starts there, takes the next byte too. Carry tells whether the first byte is taken and is set
// for the block after. (Runs of such bytes alternate: their parity is found with one addition.)
std::uint64_t Taken(std::uint64_t Takes, std::uint64_t& Carry)
{
    constexpr std::uint64_t Even = 0x5555555555555555u;
    Takes &= ~Carry;
    const std::uint64_t follows = Takes << 1 | Carry;
    const std::uint64_t oddStarts = Takes & ~Even & ~follows;
    const std::uint64_t runsFromEven = oddStarts + Takes;
    Carry = runsFromEven < oddStarts;
    return (Even ^ (runsFromEven << 1)) & follows;
}

// Copies Len bytes (at most 64) in one or four moves of 16; what it writes beyond Len is
// overwritten by the output that follows.
unsigned char* Copy(unsigned char* O, const unsigned char* S, std::size_t Len)
{
    std::memcpy(O, S, 16);
    if (Len > 16)
        std::memcpy(O + 16, S + 16, 48);
    return O + Len;
}

constexpr std::size_t BlockSize = 64;
constexpr std::size_t BlockReach = 128; // bytes a block may read from its start

// Converts the block at P, which starts with Skip bytes already consumed by the block before
// (a mark); reads up to BlockReach bytes. Everything but half-width characters is copied as
// it is, so only where those start matters.
unsigned char* ConvertBlock(const unsigned char* P, unsigned char* O, std::uint64_t& Carry, std::size_t& Skip,
                            const TWideTable& Table)
{
    const TClasses c = Classify(P);
    std::uint64_t starts = c.Half & ~Taken(c.Takes, Carry);
    std::size_t at = Skip;
    while (starts != 0) {
        const auto f = static_cast<std::size_t>(std::countr_zero(starts));
        starts &= starts - 1;
        O = Copy(O, P + at, f - at);
        const unsigned char d = P[f + 1];
        const unsigned afterDd = d - 0xDDu;
        const unsigned mark = afterDd * (afterDd < 3); // 1 for ﾞ, 2 for ﾟ
        const TWide& wide = Table.Of[P[f] - 0xA0][mark];
        std::memcpy(O, wide.Bytes, 4);
        O += wide.Len;
        at = f + wide.Read;
    }
    if (at < BlockSize)
        O = Copy(O, P + at, BlockSize - at);
    Skip = at - std::min(at, BlockSize);
    return O;
}

} // namespace

char* HanKanaToZen(const char* In, std::size_t N, char* Out)
{
    const TWideTable& table = WideTable();
    const auto* p = reinterpret_cast<const unsigned char*>(In);
    const auto* end = p + N;
    auto* o = reinterpret_cast<unsigned char*>(Out);
    std::uint64_t carry = 0;
    std::size_t skip = 0;
    // A block writes at most twice what it consumes and up to 64 bytes of scratch beyond: with
    // BlockReach bytes left there is room for that.
    while (static_cast<std::size_t>(end - p) >= BlockReach) {
        o = ConvertBlock(p, o, carry, skip, table);
        p += BlockSize;
    }
    // The last bytes go through the same blocks from a copy padded with zero bytes. A zero is a
    // character of its own that is copied as it is and combines with nothing, so the output
    // holds one byte for each padding byte the blocks consumed (a lead byte at the very end
    // takes one as its trail), and those are dropped.
    const auto left = static_cast<std::size_t>(end - p);
    if (left == 0)
        return reinterpret_cast<char*>(o);
    unsigned char tail[BlockSize + BlockReach] = {};
    unsigned char wide[2 * (BlockSize + BlockReach)];
    std::memcpy(tail, p, left);
    unsigned char* w = wide;
    std::size_t done = 0;
    for (; done < left; done += BlockSize)
        w = ConvertBlock(tail + done, w, carry, skip, table);
    const auto written = static_cast<std::size_t>(w - wide) - (done - left);
    std::memcpy(o, wide, written);
    return reinterpret_cast<char*>(o + written);
}

std::size_t HanKanaPieceEnd(const char* In, std::size_t N)
{
    // Such a byte ends its character (alone or as a trail byte), and no character takes the byte after it.
    const auto* p = reinterpret_cast<const unsigned char*>(In);
    for (std::size_t i = N; i > 0; --i)
        if (p[i - 1] == '\n')
            return i;
    for (std::size_t i = N; i > 0; --i)
        if (!IsLead(p[i - 1]) && !IsHalfWidth(p[i - 1]))
            return i;
    return 0;
}

} // namespace verandel
