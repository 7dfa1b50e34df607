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
            const bool MarkFollows = I < N && IsMark(Next);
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
    return IsLead(C);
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
    std::string R(2 * S.size(), '\0');
    R.resize(static_cast<std::size_t>(HanKanaToZen(S.data(), S.size(), R.data()) - R.data()));
    return R;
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
    static const TWideTable Table = [] {
        TWideTable T{};
        for (int C = 0xA0; C <= 0xDF; ++C) {
            for (int M = 0; M < 3; ++M) {
                const unsigned char In[2] = {static_cast<unsigned char>(C), static_cast<unsigned char>(0xDD + M)};
                std::string Out;
                AppendHanToZen(Out, In, M == 0 ? 1 : 2);
                TWide& W = T.Of[C - 0xA0][M];
                std::memcpy(W.Bytes, Out.data(), Out.size()); // at most 4 bytes
                W.Len = static_cast<unsigned char>(Out.size());
                W.Read = static_cast<unsigned char>(M == 0 ? 1 : 2);
            }
        }
        return T;
    }();
    return Table;
}

// Bit I set when the high bit of byte I (in memory order) of the word is set.
std::uint64_t Gather(std::uint64_t Word)
{
    std::uint64_t High = Word & 0x8080808080808080u;
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t Swapped = 0;
        for (int I = 0; I < 8; ++I)
            Swapped |= ((High >> (8 * I)) & 0xFF) << (56 - 8 * I);
        High = Swapped;
    }
    return (High * 0x0002040810204081u) >> 56;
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
    unsigned char Flags[64];
    for (int I = 0; I < 64; ++I) {
        const unsigned char C = P[I];
        const unsigned char D = P[I + 1];
        // Lead bytes and half-width bytes together make up 0x81-0xFC.
        const unsigned char LeadOrHalf = Within(C, 0x81, 0xFC);
        const unsigned char Half = Within(C, 0xA0, 0xDF);
        const unsigned char Mark = Within(D, VoicedMark, SemiVoicedMark);
        Flags[I] = static_cast<unsigned char>((LeadOrHalf & ~(Half & ~Mark) & 0x80) | (Half & 0x40));
    }
    TClasses Classes;
    for (int I = 0; I < 8; ++I) {
        std::uint64_t W;
        std::memcpy(&W, Flags + 8 * I, 8);
        Classes.Takes |= Gather(W) << (8 * I);
        Classes.Half |= Gather(W << 1) << (8 * I);
    }
    return Classes;
}

// The bytes that belong to the character before them, given the bytes whose character, when one
// starts there, takes the next byte too. Carry tells whether the first byte is taken and is set
// for the block after. (Runs of such bytes alternate: their parity is found with one addition.)
std::uint64_t Taken(std::uint64_t Takes, std::uint64_t& Carry)
{
    constexpr std::uint64_t Even = 0x5555555555555555u;
    Takes &= ~Carry;
    const std::uint64_t Follows = Takes << 1 | Carry;
    const std::uint64_t OddStarts = Takes & ~Even & ~Follows;
    const std::uint64_t RunsFromEven = OddStarts + Takes;
    Carry = RunsFromEven < OddStarts;
    return (Even ^ (RunsFromEven << 1)) & Follows;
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
    const TClasses C = Classify(P);
    std::uint64_t Starts = C.Half & ~Taken(C.Takes, Carry);
    std::size_t At = Skip;
    while (Starts != 0) {
        const auto F = static_cast<std::size_t>(std::countr_zero(Starts));
        Starts &= Starts - 1;
        O = Copy(O, P + At, F - At);
        const unsigned char D = P[F + 1];
        const unsigned AfterDD = D - 0xDDu;
        const unsigned Mark = AfterDD * (AfterDD < 3); // 1 for ﾞ, 2 for ﾟ
        const TWide& Wide = Table.Of[P[F] - 0xA0][Mark];
        std::memcpy(O, Wide.Bytes, 4);
        O += Wide.Len;
        At = F + Wide.Read;
    }
    if (At < BlockSize)
        O = Copy(O, P + At, BlockSize - At);
    Skip = At - std::min(At, BlockSize);
    return O;
}

} // namespace

char* HanKanaToZen(const char* In, std::size_t N, char* Out)
{
    const TWideTable& Table = WideTable();
    const auto* P = reinterpret_cast<const unsigned char*>(In);
    const auto* End = P + N;
    auto* O = reinterpret_cast<unsigned char*>(Out);
    std::uint64_t Carry = 0;
    std::size_t Skip = 0;
    // A block writes at most twice what it consumes and up to 64 bytes of scratch beyond: with
    // BlockReach bytes left there is room for that.
    while (static_cast<std::size_t>(End - P) >= BlockReach) {
        O = ConvertBlock(P, O, Carry, Skip, Table);
        P += BlockSize;
    }
    // The last bytes go through the same blocks from a copy padded with zero bytes. A zero is a
    // character of its own that is copied as it is and combines with nothing, so the output
    // holds one byte for each padding byte the blocks consumed (a lead byte at the very end
    // takes one as its trail), and those are dropped.
    const auto Left = static_cast<std::size_t>(End - P);
    if (Left == 0)
        return reinterpret_cast<char*>(O);
    unsigned char Tail[BlockSize + BlockReach] = {};
    unsigned char Wide[2 * (BlockSize + BlockReach)];
    std::memcpy(Tail, P, Left);
    unsigned char* W = Wide;
    std::size_t Done = 0;
    for (; Done < Left; Done += BlockSize)
        W = ConvertBlock(Tail + Done, W, Carry, Skip, Table);
    const auto Written = static_cast<std::size_t>(W - Wide) - (Done - Left);
    std::memcpy(O, Wide, Written);
    return reinterpret_cast<char*>(O + Written);
}

std::size_t HanKanaPieceEnd(const char* In, std::size_t N)
{
    // Such a byte ends its character (alone or as a trail byte), and no character takes the byte after it.
    const auto* P = reinterpret_cast<const unsigned char*>(In);
    for (std::size_t I = N; I > 0; --I)
        if (P[I - 1] == '\n')
            return I;
    for (std::size_t I = N; I > 0; --I)
        if (!IsLead(P[I - 1]) && !IsHalfWidth(P[I - 1]))
            return I;
    return 0;
}

} // namespace verandel
