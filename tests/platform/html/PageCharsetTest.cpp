#include "platform/html/PageCharset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace verandel;

TEST(PageCharset, Labels)
{
    const std::vector<std::pair<const char*, std::optional<TCharset>>> cases = {
        {"Shift_JIS", TCharset::csShiftJis}, {" windows-31j\t", TCharset::csShiftJis},
        {"X-SJIS", TCharset::csShiftJis},    {"cp932", TCharset::csShiftJis},
        {"EUC-JP", TCharset::csEucJp},       {"x-euc-jp", TCharset::csEucJp},
        {"UTF8", TCharset::csUtf8},          {"utf-8", TCharset::csUtf8},
        {"iso-2022-jp", std::nullopt},       {"windows-1252", std::nullopt},
        {"shift_jis2", std::nullopt},        {"", std::nullopt},
    };
    for (const auto& [Label, Charset] : cases)
        EXPECT_EQ(CharsetOfLabel(Label), Charset) << Label;
}

// As browsers read a meta element's content.
TEST(PageCharset, CharsetInContent)
{
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"text/html; charset=Shift_JIS", "Shift_JIS"}, {"text/html;charset = \"EUC-JP\" ", "EUC-JP"},
        {"text/html; CHARSET='utf-8'; x", "utf-8"},    {"text/html; charsetx; charset=sjis;", "sjis"},
        {"text/html; charset=\"utf-8", std::nullopt},  {"text/html", std::nullopt},
        {"text/html; charset=", std::nullopt},
    };
    for (const auto& [Content, Label] : cases)
        EXPECT_EQ(CharsetInContent(Content), Label) << Content;
}

TEST(PageCharset, Choice)
{
    struct TCase {
        std::string Page;
        std::optional<TDeclaredCharset> Declared;
        std::optional<TCharset> Charset;
        TPageCharset::TFrom From;
    };
    const TDeclaredCharset euc{"euc-jp", 7};
    const std::vector<TCase> cases = {
        {"<p>", std::nullopt, TCharset::csShiftJis, TPageCharset::cfDefault},
        {"<p>", euc, TCharset::csEucJp, TPageCharset::cfDeclared},
        {"\xEF\xBB\xBF<p>", euc, TCharset::csUtf8, TPageCharset::cfMark},
        {"\xFF\xFE<\0p\0", std::nullopt, std::nullopt, TPageCharset::cfMark},
        {"<p>", TDeclaredCharset{"UTF-16LE", 0}, TCharset::csUtf8, TPageCharset::cfDeclared},
        {"<p>", TDeclaredCharset{"iso-2022-jp", 0}, std::nullopt, TPageCharset::cfDeclared},
    };
    for (const TCase& c : cases) {
        const TPageCharset r = ChoosePageCharset(c.Page, c.Declared, TCharset::csShiftJis);
        EXPECT_EQ(r.Charset, c.Charset) << c.Page;
        EXPECT_EQ(r.From, c.From) << c.Page;
    }
    EXPECT_EQ(ChoosePageCharset("<p>", TDeclaredCharset{" ISO-2022-JP ", 3}, TCharset::csUtf8).Label, "ISO-2022-JP");
}

// EUC-JP to CP932 by the rows and cells both lay out JIS X 0208 in.
TEST(PageCharset, EucJpToCp932)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\xA4\xA2z", "a\x82\xA0z"}, // あ, row 4 (even)
        {"\xA5\xBD", "\x83\x5C"}, // ソ, a second byte of "\"
        {"\xC9\xBD", "\x95\x5C"}, // 表
        {"\xB4\xC1\xBB\xFA", "\x8A\xBF\x8E\x9A"}, // 漢字, rows 20 and 27
        {"\xA1\xA1\xFE\xFE", "\x81\x40\xEF\xFC"}, // the first and the last cell
        {"\xDD\xA1\xDE\xA1", "\x9F\x40\x9F\x9F"}, // rows 61 and 62, the last lead before the gap
        {"\xDF\xA1\xE0\xA1", "\xE0\x40\xE0\x9F"}, // rows 63 and 64, the first lead after it
        {"\xAD\xA1", "\x87\x40"}, // ①, row 13
        {"\x8E\xB1\x8E\xDF", "\xB1\xDF"}, // half-width ｱ and ﾟ
        {"\x8F\xB0\xA1x", "?x"}, // JIS X 0212
        {"\xA4", "?"}, // cut short
        {"\x8E\x41", "?A"},
    };
    for (const auto& [Euc, Sjis] : cases)
        EXPECT_EQ(EucJpToCp932(Euc), Sjis) << Euc;
}
