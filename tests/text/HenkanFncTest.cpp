/*
 * Checks the half-width to full-width converters from three sides: against the platform's own
 * character conversion, against hand-written expected strings, and against a separate reference
 * converter on exhaustive and random bytes. Literals are written in UTF-8 and pass through Sjis to
 * become CP932, while byte-level cases are spelled as escapes. Results are mostly compared as hex
 * text so that a failure shows the bytes. The later tests aim at the block-wise conversion and at
 * cutting a text into pieces, where a character can straddle a boundary.
 */
#include "tests/support/HanKanaReference.h"
#include "text/HenkanFnc.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace verandel;

namespace {

#ifdef _WIN32

// Converts through UTF-16 with the system's code pages, without best-fit guesses; throws when
// the text cannot be converted whole.
std::string Convert(const char* To, const char* From, const std::string& In)
{
    // Copied into strings so that the comparisons below look at the text and not at pointers.
    const std::string f = From, t = To;
    std::wstring wide;
    if (f == "UTF-32LE") {
        for (std::size_t i = 0; i + 3 < In.size(); i += 4) {
            char32_t c = 0;
            // The units are little-endian, so the last byte is shifted in first: 00 30 00 00
            // becomes 0x3000.
            for (int b = 3; b >= 0; --b)
                c = c << 8 | static_cast<unsigned char>(In[i + static_cast<std::size_t>(b)]);
            if (c >= 0x10000) {
                // wchar_t has 16 bits on Windows, so larger code points need a surrogate pair:
                // U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
                wide.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
                wide.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                wide.push_back(static_cast<wchar_t>(c));
            }
        }
    } else {
        // 0 marks an encoding that is not handled. It has to be refused below, because Windows
        // takes page 0 as the system's ANSI code page and would convert with that.
        const UINT page = f == "UTF-8" ? CP_UTF8 : f == "EUC-JP" ? 20932 : 0;
        // With no output buffer the call returns the length needed. Malformed input makes it
        // return 0, and so does an empty text, so both end in the exception.
        const int n =
            MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, In.data(), static_cast<int>(In.size()), nullptr, 0);
        if (page == 0 || n <= 0)
            throw std::runtime_error("not convertible from " + f);
        wide.resize(static_cast<std::size_t>(n));
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, In.data(), static_cast<int>(In.size()), wide.data(), n);
        // Windows gives the cells that JIS X 0208 leaves free to private use.
        for (wchar_t c : wide)
            if (c >= 0xE000 && c <= 0xF8FF)
                throw std::runtime_error("unassigned");
    }
    if (t != "CP932" && t != "SHIFT_JIS")
        throw std::runtime_error("no conversion to " + t);
    if (wide.empty())
        return std::string();
    // Shift_JIS as JIS reads it: code page 932 has six JIS characters (〜 ‖ − ¢ £ ¬) in their
    // cells under other code points.
    if (t == "SHIFT_JIS") {
        // A wave dash arriving as U+301C, for example, becomes U+FF5E, which page 932 encodes as
        // 81 60. Left as it is, it would count as not convertible, since best-fit replacement is
        // switched off below.
        const std::pair<wchar_t, wchar_t> cp932Forms[] = {{0x301C, 0xFF5E}, {0x2016, 0x2225}, {0x2212, 0xFF0D},
                                                          {0x00A2, 0xFFE0}, {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}};
        for (wchar_t& c : wide)
            for (const auto& [Jis, Cp932] : cp932Forms)
                if (c == Jis)
                    c = Cp932;
    }
    // Set by Windows when a character had to be replaced by the default one. The length alone
    // would not show that, as the replacement is counted like any other output.
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        throw std::runtime_error("not convertible");
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

#else

// Converts with glibc's iconv; throws when the text cannot be converted whole.
std::string Convert(const char* To, const char* From, const std::string& In)
{
    iconv_t cd = iconv_open(To, From);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv_open ") + From + " -> " + To);
    // CP932 needs no more than two bytes for a character, so this is ample for the conversions
    // made here. If it were too small, iconv would report an error and the function would throw.
    std::string out(In.size() * 4 + 16, '\0');
    char* inPtr = const_cast<char*>(In.data());
    std::size_t inLeft = In.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is examined, so the descriptor is also released when the next lines
    // throw.
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0)
        throw std::runtime_error("not convertible");
    out.resize(out.size() - outLeft);
    return out;
}

#endif

// Test texts are written in UTF-8 and compared in CP932.
std::string Sjis(const std::string& Utf8)
{
    return Convert("CP932", "UTF-8", Utf8);
}

// Writes each code point as four bytes, lowest first, which is the UTF-32LE that Convert is told
// to expect. U+3000 becomes 00 30 00 00 and comes back as 81 40.
std::string SjisOf(const std::vector<char32_t>& CodePoints)
{
    std::string utf32;
    for (char32_t c : CodePoints)
        for (int shift = 0; shift < 32; shift += 8)
            utf32.push_back(static_cast<char>((c >> shift) & 0xFF));
    return Convert("CP932", "UTF-32LE", utf32);
}

std::string Hex(const std::string& S)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string r;
    // The loop variable is unsigned because a negative char would index in front of the digits.
    for (unsigned char c : S) {
        r += digits[c >> 4];
        r += digits[c & 15];
        r += ' ';
    }
    return r;
}

} // namespace

TEST(HenkanFnc, TablesHaveTheirSizesAndTellingEntries)
{
    EXPECT_EQ(sizeof HanKanaTable, 58u);
    EXPECT_EQ(HanSymbols.size(), 39u);
    EXPECT_EQ(ZenSymbols.size(), 78u);
    // The low seven bits are the cell in JIS row 0x25: 0xB6 has 0xAB, the flag plus cell 0x2B.
    // 0xC1 and 0xC2 are three cells apart instead of two because the small tsu, byte 0xAF, sits
    // between them at 0x43. Entry 0 means that the byte has no kana cell.
    struct {
        unsigned char Byte, Entry;
    } cases[] = {
        {0xA6, 0x72}, {0xA7, 0x21}, {0xAC, 0x63}, {0xAF, 0x43}, {0xB0, 0x00}, {0xB1, 0x22},
        {0xB3, 0x26}, {0xB6, 0xAB}, {0xC1, 0xC1}, {0xC2, 0xC4}, {0xC4, 0xC8}, {0xC5, 0x4A},
        {0xCA, 0xCF}, {0xCE, 0xDB}, {0xDC, 0x6F}, {0xDD, 0x73}, {0xDE, 0x00}, {0xDF, 0x00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HanKanaTable[c.Byte - 0xA6], c.Entry) << std::hex << int(c.Byte);
    // Fifteen kana from 0xB6 to 0xC4 and five from 0xCA to 0xCE.
    int flagged = 0;
    for (unsigned char e : HanKanaTable)
        flagged += (e & 0x80) != 0;
    EXPECT_EQ(flagged, 20);
}

TEST(HenkanFnc, SymbolToZenMatchesTheUnicodeOfEachPair)
{
    // Each pair is stated twice, as a Shift_JIS code and as a Unicode character. The platform
    // converts the second, so a mistake copied from the symbol strings into the code column would
    // still show.
    struct {
        unsigned char Byte;
        std::uint16_t Zen;
        char32_t Unicode;
    } pairs[] = {
        {0x20, 0x8140, 0x3000}, {0x21, 0x8149, 0xFF01}, {0x22, 0x8168, 0x201D}, {0x23, 0x8194, 0xFF03},
        {0x24, 0x8190, 0xFF04}, {0x25, 0x8193, 0xFF05}, {0x26, 0x8195, 0xFF06}, {0x27, 0x8166, 0x2019},
        {0x28, 0x8169, 0xFF08}, {0x29, 0x816A, 0xFF09}, {0x3D, 0x8181, 0xFF1D}, {0x60, 0x8165, 0x2018},
        {0x7C, 0x8162, 0xFF5C}, {0x2D, 0x817C, 0xFF0D}, {0x5E, 0x814F, 0xFF3E}, {0x5C, 0x818F, 0xFFE5},
        {0x7E, 0x8150, 0xFFE3}, {0x7B, 0x816F, 0xFF5B}, {0x40, 0x8197, 0xFF20}, {0x5B, 0x816D, 0xFF3B},
        {0x2B, 0x817B, 0xFF0B}, {0x2A, 0x8196, 0xFF0A}, {0x7D, 0x8170, 0xFF5D}, {0x3B, 0x8147, 0xFF1B},
        {0x3A, 0x8146, 0xFF1A}, {0x5D, 0x816E, 0xFF3D}, {0x3C, 0x8183, 0xFF1C}, {0x3E, 0x8184, 0xFF1E},
        {0x3F, 0x8148, 0xFF1F}, {0x5F, 0x8151, 0xFF3F}, {0xA4, 0x8141, 0x3001}, {0xA1, 0x8142, 0x3002},
        {0xA5, 0x8145, 0x30FB}, {0x2C, 0x8143, 0xFF0C}, {0x2E, 0x8144, 0xFF0E}, {0x2F, 0x815E, 0xFF0F},
        {0xB0, 0x815B, 0x30FC}, {0xA2, 0x8175, 0x300C}, {0xA3, 0x8176, 0x300D},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(SymbolToZen(p.Byte), p.Zen) << std::hex << int(p.Byte);
        EXPECT_EQ(CodeToStr(p.Zen), SjisOf({p.Unicode})) << std::hex << int(p.Byte);
    }
    // Bytes that are not symbols come back unchanged, letters and digits included: HanToZen widens
    // those through JisToSjis instead.
    for (unsigned char c : {0x00, 0x30, 0x41, 0x7F, 0x80, 0xA0, 0xB1, 0xDE, 0xFF})
        EXPECT_EQ(SymbolToZen(c), c);
}

TEST(HenkanFnc, LeadBytesAndCodeToStr)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(c)), (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) << c;
    EXPECT_EQ(CodeToStr(0x82A0), "\x82\xA0");
    // Two bytes come out even for a code below 0x100. The length is given because the expected
    // string starts with a zero byte.
    EXPECT_EQ(CodeToStr(0x0041), std::string("\0A", 2));
}

TEST(HenkanFnc, JisToSjisWorkedExamples)
{
    // Row 0x24 is even: the lead is (0x25 >> 1) + 0x70 = 0x82 and the trail 0x22 + 0x7E = 0xA0.
    // The next two rows are odd and add 0x1F instead, so 0x22 becomes 0x41 and 0x30 becomes 0x4F.
    EXPECT_EQ(JisToSjis(0x2422), 0x82A0); // あ
    EXPECT_EQ(JisToSjis(0x2522), 0x8341); // ア
    EXPECT_EQ(JisToSjis(0x2330), 0x824F); // ０
}

TEST(HenkanFnc, JisToSjisAgreesWithIconvOverTheWholeGrid)
{
    // Counts the compared cells, so that a platform converter refusing everything fails the test
    // instead of leaving nothing to compare.
    int matched = 0;
    // The full grid crosses both jumps in the formula. From row 0x5F on, the lead would be 0xA0 or
    // more and moves up to 0xE0. In odd rows the trail skips 0x7F: cell 0x5F gives 0x7E and cell
    // 0x60 gives 0x80.
    for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
        for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
            // EUC-JP carries the JIS code with the high bits set.
            const std::string euc{static_cast<char>(j1 | 0x80), static_cast<char>(j2 | 0x80)};
            std::string reference;
            try {
                reference = Convert("SHIFT_JIS", "EUC-JP", euc);
            } catch (const std::runtime_error&) {
                continue; // an unassigned cell
            }
            ASSERT_EQ(reference.size(), 2u);
            const std::uint16_t jis = static_cast<std::uint16_t>(j1 << 8 | j2);
            EXPECT_EQ(CodeToStr(JisToSjis(jis)), reference) << std::hex << jis;
            ++matched;
        }
    }
    // JIS X 0208 assigns 6879 cells.
    EXPECT_GE(matched, 6879);
}

// Every half-width character U+FF61..U+FF9F alone and before each mark, against Unicode's
// compatibility mapping (NFKC). The mapping composes voiced forms that CP932 cannot hold or
// that only the twenty flagged kana take; where it leaves a combining mark, the converter
// writes the spacing mark ゛ or ゜ instead. Punctuation and the marks themselves never combine.
TEST(HenkanFnc, HalfWidthKatakanaFollowCompatibilityMapping)
{
    struct Row {
        char32_t Half, Nfkc, WithVoiced, WithSemiVoiced;
    }; // 0: NFKC leaves kana + mark
    const Row rows[] = {
        {0xFF61, 0x3002, 0, 0},           {0xFF62, 0x300C, 0, 0},           {0xFF63, 0x300D, 0, 0},
        {0xFF64, 0x3001, 0, 0},           {0xFF65, 0x30FB, 0, 0},           {0xFF66, 0x30F2, 0x30FA, 0},
        {0xFF67, 0x30A1, 0, 0},           {0xFF68, 0x30A3, 0, 0},           {0xFF69, 0x30A5, 0, 0},
        {0xFF6A, 0x30A7, 0, 0},           {0xFF6B, 0x30A9, 0, 0},           {0xFF6C, 0x30E3, 0, 0},
        {0xFF6D, 0x30E5, 0, 0},           {0xFF6E, 0x30E7, 0, 0},           {0xFF6F, 0x30C3, 0, 0},
        {0xFF70, 0x30FC, 0, 0},           {0xFF71, 0x30A2, 0, 0},           {0xFF72, 0x30A4, 0, 0},
        {0xFF73, 0x30A6, 0x30F4, 0},      {0xFF74, 0x30A8, 0, 0},           {0xFF75, 0x30AA, 0, 0},
        {0xFF76, 0x30AB, 0x30AC, 0},      {0xFF77, 0x30AD, 0x30AE, 0},      {0xFF78, 0x30AF, 0x30B0, 0},
        {0xFF79, 0x30B1, 0x30B2, 0},      {0xFF7A, 0x30B3, 0x30B4, 0},      {0xFF7B, 0x30B5, 0x30B6, 0},
        {0xFF7C, 0x30B7, 0x30B8, 0},      {0xFF7D, 0x30B9, 0x30BA, 0},      {0xFF7E, 0x30BB, 0x30BC, 0},
        {0xFF7F, 0x30BD, 0x30BE, 0},      {0xFF80, 0x30BF, 0x30C0, 0},      {0xFF81, 0x30C1, 0x30C2, 0},
        {0xFF82, 0x30C4, 0x30C5, 0},      {0xFF83, 0x30C6, 0x30C7, 0},      {0xFF84, 0x30C8, 0x30C9, 0},
        {0xFF85, 0x30CA, 0, 0},           {0xFF86, 0x30CB, 0, 0},           {0xFF87, 0x30CC, 0, 0},
        {0xFF88, 0x30CD, 0, 0},           {0xFF89, 0x30CE, 0, 0},           {0xFF8A, 0x30CF, 0x30D0, 0x30D1},
        {0xFF8B, 0x30D2, 0x30D3, 0x30D4}, {0xFF8C, 0x30D5, 0x30D6, 0x30D7}, {0xFF8D, 0x30D8, 0x30D9, 0x30DA},
        {0xFF8E, 0x30DB, 0x30DC, 0x30DD}, {0xFF8F, 0x30DE, 0, 0},           {0xFF90, 0x30DF, 0, 0},
        {0xFF91, 0x30E0, 0, 0},           {0xFF92, 0x30E1, 0, 0},           {0xFF93, 0x30E2, 0, 0},
        {0xFF94, 0x30E4, 0, 0},           {0xFF95, 0x30E6, 0, 0},           {0xFF96, 0x30E8, 0, 0},
        {0xFF97, 0x30E9, 0, 0},           {0xFF98, 0x30EA, 0, 0},           {0xFF99, 0x30EB, 0, 0},
        {0xFF9A, 0x30EC, 0, 0},           {0xFF9B, 0x30ED, 0, 0},           {0xFF9C, 0x30EF, 0x30F7, 0},
        {0xFF9D, 0x30F3, 0, 0},           {0xFF9E, 0x3099, 0, 0},           {0xFF9F, 0x309A, 0, 0},
    };
    // Written out as ranges and not read from HanKanaTable, so a wrong flag in the table cannot
    // also bend the expectation.
    const auto isFlagged = [](unsigned char B) { return (B >= 0xB6 && B <= 0xC4) || (B >= 0xCA && B <= 0xCE); };
    const auto isPunctuation = [](char32_t U) { return U <= 0xFF65 || U == 0xFF70; };
    const std::string marks[] = {"\xDE", "\xDF"};
    for (const Row& r : rows) {
        // Both ranges run in the same order, so one offset is enough: U+FF76 is 0x15 after U+FF61
        // and becomes 0xB6.
        const std::string half(1, static_cast<char>(r.Half - 0xFF61 + 0xA1));
        const bool isMark = r.Half >= 0xFF9E;
        // A mark with no kana before it stays half-width, so its NFKC value, a combining
        // character, is not used.
        const std::string alone = isMark ? half : SjisOf({r.Nfkc});
        for (int m = 0; m < 2; ++m) {
            const char32_t composed = m == 0 ? r.WithVoiced : r.WithSemiVoiced;
            std::string expected;
            // Three outcomes. Punctuation and marks leave the following mark as a half-width byte.
            // A flagged kana with a composed form merges with it: B6 DE gives one character.
            // Otherwise the mark becomes a spacing character: 0xB3 has the composed form U+30F4 in
            // its row but no flag, so B3 DE gives 83 45 81 4A.
            if (isMark || isPunctuation(r.Half))
                expected = alone + marks[m];
            else if (composed != 0 && isFlagged(static_cast<unsigned char>(half[0])))
                expected = SjisOf({composed});
            else
                expected = SjisOf({r.Nfkc, m == 0 ? char32_t(0x309B) : char32_t(0x309C)});
            const std::string in = half + marks[m];
            EXPECT_EQ(Hex(HanKanaToZen(in)), Hex(expected))
                << "U+" << std::hex << std::uint32_t(r.Half) << " mark " << m;
            EXPECT_EQ(Hex(HanToZen(in)), Hex(expected)) << "U+" << std::hex << std::uint32_t(r.Half) << " mark " << m;
        }
        EXPECT_EQ(Hex(HanKanaToZen(half)), Hex(alone)) << "U+" << std::hex << std::uint32_t(r.Half);
        EXPECT_EQ(Hex(HanToZen(half)), Hex(alone)) << "U+" << std::hex << std::uint32_t(r.Half);
    }
}

struct ConversionCase {
    // Also becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    std::string In; // CP932
    std::string Kana; // expected HanKanaToZen
    std::string Full; // expected HanToZen
};

// GoogleTest finds this by the argument's type and prints the name in place of a dump of the
// object's bytes.
void PrintTo(const ConversionCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class Conversion : public testing::TestWithParam<ConversionCase> { };

TEST_P(Conversion, BothFunctions)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(Hex(HanKanaToZen(c.In)), Hex(c.Kana));
    EXPECT_EQ(Hex(HanToZen(c.In)), Hex(c.Full));
}

// The cases at the end pin down where characters begin. In 83 DE DE the first DE is the trail of
// 83, so the second has no kana to join and stays. A lead byte at the end has no trail and is
// copied alone. The strings holding a zero byte are built with a length, which would otherwise end
// at that byte.
INSTANTIATE_TEST_SUITE_P(
    HenkanFnc, Conversion,
    testing::Values(ConversionCase{"VoicedKa", Sjis("ｶﾞｷﾞｸﾞ"), Sjis("ガギグ"), Sjis("ガギグ")},
                    ConversionCase{"SemiVoicedHa", Sjis("ﾊﾟﾋﾟﾌﾟ"), Sjis("パピプ"), Sjis("パピプ")},
                    ConversionCase{"VoicedHa", Sjis("ﾊﾞﾋﾞ"), Sjis("バビ"), Sjis("バビ")},
                    ConversionCase{"VoicedTsu", Sjis("ﾂﾞ"), Sjis("ヅ"), Sjis("ヅ")},
                    ConversionCase{"Data", Sjis("ﾃﾞｰﾀ"), Sjis("データ"), Sjis("データ")},
                    ConversionCase{"WaWoN", Sjis("ﾜｦﾝ"), Sjis("ワヲン"), Sjis("ワヲン")},
                    ConversionCase{"Small", Sjis("ｯｬｭｮ"), Sjis("ッャュョ"), Sjis("ッャュョ")},
                    ConversionCase{"UnflaggedU", Sjis("ｳﾞ"), Sjis("ウ゛"), Sjis("ウ゛")},
                    ConversionCase{"UnflaggedA", Sjis("ｱﾞ"), Sjis("ア゛"), Sjis("ア゛")},
                    ConversionCase{"SemiVoicedKa", Sjis("ｶﾟｻﾟﾄﾟ"), Sjis("カ゜サ゜ト゜"), Sjis("カ゜サ゜ト゜")},
                    ConversionCase{"Punctuation", Sjis("｢ｱ｣､｡･ｰ"), Sjis("「ア」、。・ー"), Sjis("「ア」、。・ー")},
                    ConversionCase{"LeadingMark", Sjis("ﾞｱ"), Sjis("ﾞア"), Sjis("ﾞア")},
                    ConversionCase{"MarkAfterLong", Sjis("ｰﾞ"), Sjis("ーﾞ"), Sjis("ーﾞ")},
                    ConversionCase{"FileName", Sjis("ﾃｽﾄ.amc"), Sjis("テスト.amc"), Sjis("テスト．ａｍｃ")},
                    ConversionCase{"AsciiKanji", Sjis("abc 表ソあ"), Sjis("abc 表ソあ"), Sjis("ａｂｃ　表ソあ")},
                    ConversionCase{"Empty", "", "", ""},
                    ConversionCase{"Symbols", Sjis("movie_01 \\~\"'`"), Sjis("movie_01 \\~\"'`"),
                                   Sjis("ｍｏｖｉｅ＿０１　￥￣”’‘")},
                    ConversionCase{"Untouched", std::string("\x80\xA0\xFD\xFE\xFF\x01\x7F\0", 8),
                                   std::string("\x80\xA0\xFD\xFE\xFF\x01\x7F\0", 8),
                                   std::string("\x80\xA0\xFD\xFE\xFF\x01\x7F\0", 8)},
                    // A trail byte with an ASCII value stays part of its character.
                    ConversionCase{"TrailBackslash", "\x83\x5C\xB1", "\x83\x5C\x83\x41", "\x83\x5C\x83\x41"},
                    ConversionCase{"TrailNotAMark", "\x83\xDE\xDE", "\x83\xDE\xDE", "\x83\xDE\xDE"},
                    ConversionCase{"LeadAtEnd", "\xB1\x81", "\x83\x41\x81", "\x83\x41\x81"},
                    ConversionCase{"KanaAtEnd", "a\xB6", "a\x83\x4A", "\x82\x81\x83\x4A"}),
    [](const testing::TestParamInfo<ConversionCase>& I) { return std::string(I.param.Name); });

namespace {

// Walks S as the converters do and reports any single-byte character in [Lo, Hi].
bool HasSingleByteIn(const std::string& S, unsigned char Lo, unsigned char Hi)
{
    for (std::size_t i = 0; i < S.size();) {
        const auto c = static_cast<unsigned char>(S[i]);
        if (IsLeadByte(c)) {
            // For a lead byte at the very end this steps one past the size, which the loop
            // condition accepts as the end.
            i += 2;
            continue;
        }
        if (c >= Lo && c <= Hi)
            return true;
        ++i;
    }
    return false;
}

// Returns nothing because a failing ASSERT leaves the function with a plain return. That ends this
// one check, and the caller goes on with its next input.
void CheckAnyBytes(const std::string& In)
{
    const std::string kana = HanKanaToZen(In);
    const std::string full = HanToZen(In);
    // Every kana and half-width punctuation is widened; what stays is stable.
    ASSERT_FALSE(HasSingleByteIn(kana, 0xA1, 0xDD)) << Hex(In);
    // The range stops before 0xDE because a mark with nothing to join may stay as a single byte,
    // and starts after 0xA0, which is no symbol or kana.
    ASSERT_FALSE(HasSingleByteIn(full, 0xA1, 0xDD)) << Hex(In);
    ASSERT_FALSE(HasSingleByteIn(full, 0x20, 0x7E)) << Hex(In);
    ASSERT_EQ(HanKanaToZen(kana), kana) << Hex(In);
    ASSERT_EQ(HanToZen(full), full) << Hex(In);
    // No input makes the text shorter: a kana and its mark are two bytes and merge into two, and a
    // kana alone grows from one to two.
    ASSERT_GE(kana.size(), In.size());
    ASSERT_GE(full.size(), In.size());
}

} // namespace

TEST(HenkanFnc, AnyByteStringIsConverted)
{
    for (int a = 0; a < 256; ++a) {
        CheckAnyBytes(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b)
            CheckAnyBytes(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    // The fixed seed gives the same text on each run, so a failure can be repeated.
    std::mt19937 random(20240229);
    std::string longText(1 << 20, '\0');
    for (char& c : longText)
        c = static_cast<char>(random());
    CheckAnyBytes(longText);
    CheckAnyBytes(longText + "\x81");
    for (int c = 0; c < 256; ++c) {
        const auto b = static_cast<unsigned char>(c);
        // The full-width codes all start with 0x81, so a result of one byte means that the symbol
        // was not found.
        EXPECT_EQ(SymbolToZen(b) <= 0xFF, HanSymbols.find(static_cast<char>(b)) == std::string::npos);
    }
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code)
        ASSERT_EQ(CodeToStr(JisToSjis(static_cast<std::uint16_t>(code))).size(), 2u);
}

namespace {

// The converter from a buffer of exactly the input's size (sanitizers see reads beyond it) into
// one of twice that size followed by a guard that must stay whole.
std::string IntoBuffer(const std::string& S)
{
    const std::vector<char> in(S.begin(), S.end());
    constexpr std::size_t Guard = 16;
    // One input byte yields at most two output bytes, so a correct result ends at or before the
    // guard.
    std::vector<char> out(2 * in.size() + Guard, '\x5A');
    const char* end = HanKanaToZen(in.data(), in.size(), out.data());
    for (std::size_t i = 2 * in.size(); i < out.size(); ++i)
        if (out[i] != '\x5A')
            throw std::runtime_error("wrote past the buffer for " + Hex(S));
    return std::string(out.data(), static_cast<std::size_t>(end - out.data()));
}

// Every string of three bytes once, each overlapping the next (a de Bruijn sequence).
std::string EveryThreeBytes()
{
    std::string s;
    s.reserve(1 << 24);
    int a[4] = {};
    // T is the position being filled and P the period of what is filled so far. Repeating the byte
    // P places back keeps the period, and a larger byte makes the whole prefix the new period. The
    // lambda gets itself as Self because it cannot name itself inside its own body.
    const auto visit = [&](auto& Self, int T, int P) -> void {
        if (T > 3) {
            // Words whose period does not divide 3 are left out, and the others add one period: 00
            // 00 00 adds a single 00, then 00 00 01 adds all three bytes. Together that makes 256
            // * 256 * 256 bytes.
            if (3 % P == 0)
                for (int j = 1; j <= P; ++j)
                    s.push_back(static_cast<char>(a[j]));
            return;
        }
        a[T] = a[T - P];
        Self(Self, T + 1, P);
        for (int b = a[T - P] + 1; b < 256; ++b) {
            a[T] = b;
            Self(Self, T + 1, T);
        }
    };
    visit(visit, 1, 1);
    return s + s.substr(0, 2); // the sequence is cyclic
}

// Text drawn from bytes that make every branch of the converter common: kana and both marks,
// half-width punctuation, lead bytes with kana-valued trails, ASCII and line feeds.
std::string DenseText(std::mt19937& Random, std::size_t Size)
{
    // Both marks are listed twice, which doubles their share of the draws from this list.
    static const unsigned char bytes[] = {0xB6, 0xCA, 0xB3, 0xDE, 0xDF, 0xDE, 0xDF, 0xA0, 0xA1, 0xB0, 0xDD,
                                          0x81, 0x83, 0x9F, 0xE0, 0xFC, 0x5C, 0x41, 0x20, 0x0A, 0x80, 0xFD};
    std::string s(Size, '\0');
    for (char& c : s)
        c = static_cast<char>(Random() % 2 ? bytes[Random() % sizeof bytes] : Random());
    return s;
}

} // namespace

TEST(HenkanFnc, HanKanaToZenMatchesReferenceOnEveryShortString)
{
    std::string s;
    for (int a = 0; a < 256; ++a) {
        s.assign(1, static_cast<char>(a));
        ASSERT_EQ(Hex(HanKanaToZen(s)), Hex(reference::HanKanaToZen(s))) << Hex(s);
        for (int b = 0; b < 256; ++b) {
            s.assign({static_cast<char>(a), static_cast<char>(b)});
            ASSERT_EQ(Hex(IntoBuffer(s)), Hex(reference::HanKanaToZen(s))) << Hex(s);
            for (int c = 0; c < 256; ++c) {
                s.assign({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                const std::string expected = reference::HanKanaToZen(s);
                // Compared as raw bytes, with the hex text built for a failure alone, since this
                // line runs for more than sixteen million strings.
                if (HanKanaToZen(s) != expected)
                    FAIL() << Hex(s) << "gives " << Hex(HanKanaToZen(s)) << "instead of " << Hex(expected);
            }
        }
    }
}

// Long texts go in blocks of 64 bytes, with what the last character of a block takes of the
// next carried over: texts of every length up to a few blocks, every three bytes in one text,
// and random bytes.
TEST(HenkanFnc, HanKanaToZenMatchesReferenceOnLongTexts)
{
    std::mt19937 random(19);
    std::vector<std::string> texts{EveryThreeBytes()};
    // The block loop runs while at least 128 bytes are left, and shorter texts go through the
    // padded tail alone. A text of 300 bytes takes three blocks, with 300, 236 and 172 bytes left,
    // and leaves 108 for the tail, so these sizes cover both paths and the handover between them.
    for (std::size_t size = 0; size <= 300; ++size)
        for (int i = 0; i < 20; ++i)
            texts.push_back(DenseText(random, size));
    texts.push_back(DenseText(random, 1 << 20));
    std::string uniform(1 << 20, '\0');
    for (char& c : uniform)
        c = static_cast<char>(random());
    texts.push_back(uniform);
    for (const std::string& text : texts) {
        const std::string got = IntoBuffer(text);
        const std::string expected = reference::HanKanaToZen(text);
        if (got != expected) {
            // Given both ends, mismatch also copes with outputs of different length: if one is the
            // beginning of the other, the position is the length of the shorter.
            const auto at = static_cast<std::size_t>(
                std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first - got.begin());
            // Starts up to eight bytes before the difference, and at 0 when there are fewer, as
            // the unsigned subtraction would wrap.
            const std::size_t from = at < 8 ? 0 : at - 8;
            FAIL() << "text of " << text.size() << " bytes: output differs at byte " << at << ": "
                   << Hex(got.substr(from, 16)) << "instead of " << Hex(expected.substr(from, 16));
        }
    }
}

TEST(HenkanFnc, PieceEndCutsAfterTheLastLineFeedElseAfterAPlainByte)
{
    // End is the length of the piece, so a line feed at index 2 gives 3, and 0 means that there is
    // no place to cut. One literal is split after its first byte because the letter a is a hex
    // digit and would be read as part of the escape.
    struct {
        const char* Name;
        std::string In;
        std::size_t End;
    } cases[] = {
        {"line feed wins over later ASCII", "ab\ncd", 3},
        {"last of several line feeds", "\n\xB6\n\xB6\xDE", 3},
        {"no line feed: after the last plain byte",
         "\xB6"
         "a\xB6\xDE\x83",
         2},
        {"a carriage return is plain", "\xB6\xDE\r\xCA", 3},
        {"0x80 and 0xFD-0xFF are plain", "\xB6\xFD\xB6", 2},
        {"lead bytes and kana only", "\x83\xB6\xB6\xDE\xE0", 0},
        {"an ASCII trail byte ends its character", "\x83\x41\xB6", 2},
        {"a line feed taken as a trail byte still ends its character", "\x83\n\xB6", 2},
        {"empty", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HanKanaPieceEnd(c.In.data(), c.In.size()), c.End) << c.Name;
}

// A long text read in windows, each cut at HanKanaPieceEnd, converts piece by piece into the
// conversion of the whole.
TEST(HenkanFnc, PiecesConvertAsTheWholeText)
{
    std::mt19937 random(2);
    for (int round = 0; round < 200; ++round) {
        std::string text = DenseText(random, 4000);
        if (round % 2) // without line feeds the cut falls after other plain bytes
            for (char& c : text)
                if (c == '\n')
                    c = '\x83';
        // From 1 to 300 bytes, so that windows with no place to cut occur as well as ones spanning
        // several blocks.
        const std::size_t window = 1 + random() % 300;
        std::string pieces;
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t len = std::min(window, text.size() - from);
            // A window that reaches the end of the text needs no cut.
            if (from + len < text.size()) {
                const std::size_t cut = HanKanaPieceEnd(text.data() + from, len);
                // Either way len is at least 1, so the loop moves forward.
                len = cut != 0 ? cut : text.size() - from; // no cut in the window: take the rest
            }
            // Each call starts afresh, so a cut inside a character would show: B6 DE converted
            // whole gives 83 4B, but as two pieces it gives 83 4A and a leftover DE.
            pieces += HanKanaToZen(text.substr(from, len));
            from += len;
        }
        ASSERT_EQ(Hex(pieces), Hex(reference::HanKanaToZen(text))) << "window " << window;
    }
}
