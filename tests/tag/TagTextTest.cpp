/*
 * Checks the text of the object tag that embeds a movie, from the bare template to composed tags
 * compared line by line. Most cases start from one example request and change a field or two, so
 * the expected lines that stay the same are shared constants. Further tests cover the thousands
 * separator taken from a locale and the escaping of arbitrary bytes. The texts are Shift_JIS, so
 * quotes and backslashes have to be told apart from the second bytes of double-byte characters.
 */
#include "tag/TagText.h"

#include "text/HenkanFnc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <locale>
#include <random>
#include <string>
#include <vector>

using namespace verandel;

namespace {

const std::string Sp = "\x81\x40"; // U+3000, the full-width space that opens the param lines

// The baseline request. Its size has six digits, so the grouped form in the standby text (123,456)
// differs from the plain form in the size param (123456).
TTagRequest Example()
{
    return TTagRequest{mmCopy, "movie/sample.amc", TDataKind::dkDownload, "Sample movie", "Sample", 123456,
                       false,  TVoice::vcQcelp};
}

// An empty Value removes the variable.
void SetEnv(const char* Name, const std::string& Value)
{
#ifdef _WIN32
    _putenv_s(Name, Value.c_str());
#else
    // setenv with an empty value would leave the variable defined but empty, so removal needs its
    // own call; _putenv_s removes it when given an empty value.
    if (Value.empty())
        unsetenv(Name);
    else
        setenv(Name, Value.c_str(), 1);
#endif
}

// Splits at CR LF and keeps the piece after the last one even when it is empty, so "a\r\n" gives
// "a" and "". A missing or extra line end at the tag's end therefore shows up as a different
// number of lines.
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> r;
    std::size_t start = 0;
    for (std::size_t pos; (pos = Text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        r.push_back(Text.substr(start, pos - start));
    r.push_back(Text.substr(start));
    return r;
}

// Single-byte double quotes, walking characters as a browser reading Shift_JIS does.
int CountQuotes(const std::string& S)
{
    // A lead byte takes the next byte along just when that byte is a valid second byte. A quote is
    // 0x22, below that range, so a stray 0x81 before a quote does not hide it from the count. At
    // the end of the text the next byte is taken as 0, which is not valid either.
    int n = 0;
    for (std::size_t i = 0; i < S.size(); ++i) {
        const auto c = static_cast<unsigned char>(S[i]);
        const auto t = i + 1 < S.size() ? static_cast<unsigned char>(S[i + 1]) : 0;
        if (IsLeadByte(c) && ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)))
            ++i;
        else
            n += c == '"';
    }
    return n;
}

} // namespace

TEST(TagText, TemplateHasItsSevenLines)
{
    const std::vector<std::string> expected = {
        "<object data=%s type=\"application/x-mpeg\" copyright=\"%s\" ",
        "    standby=\"%s (%.nbyte)\">",
        Sp + "<param name=\"title\" value=\"%s\" valuetype=\"data\" />",
        Sp + "<param name=\"size\" value=\"%d\" valuetype=\"data\" />",
        Sp + "<param name=\"disposition\" value=\"%s%s%s\" valuetype=\"data\" />",
        "</object>",
        "",
    };
    // Lengths without line ends. They add up to 258, and seven CR LF pairs bring the template to
    // 272 bytes. The empty seventh line is what leaves a blank line after the closing tag.
    const std::size_t bytes[] = {57, 27, 52, 51, 62, 9, 0};
    std::string joined;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].size(), bytes[i]) << "line " << i + 1;
        joined += expected[i] + "\r\n";
    }
    EXPECT_EQ(TagTemplate.size(), 272u);
    EXPECT_EQ(TagTemplate, joined);
}

TEST(TagText, WorkedExampleByteForByte)
{
    const std::string expected = "<object data=movie/sample.amc type=\"application/x-mpeg\" copyright=\"no\" \r\n"
                                 "    standby=\"Sample movie (123,456byte)\">\r\n"
        + Sp + "<param name=\"title\" value=\"Sample\" valuetype=\"data\" />\r\n" + Sp
        + "<param name=\"size\" value=\"123456\" valuetype=\"data\" />\r\n" + Sp
        + "<param name=\"disposition\" value=\"devdl1q\" valuetype=\"data\" />\r\n"
          "</object>\r\n"
          "\r\n";
    // The template's 272 bytes lose 19 bytes of placeholders and gain 56 bytes of values, which
    // gives 309.
    EXPECT_EQ(expected.size(), 309u);
    EXPECT_EQ(ComposeTagText(Example(), ','), expected);
}

// Line3 to Line5 are stored without the leading full-width space, which the test puts in front.
struct TagCase {
    const char* Name;
    TTagRequest Request;
    char Separator;
    std::string Line1, Line2, Line3, Line4, Line5;
};

void PrintTo(const TagCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

class Tag : public testing::TestWithParam<TagCase> { };

TEST_P(Tag, ComposesLines)
{
    const TagCase& c = GetParam();
    const std::vector<std::string> l = Lines(ComposeTagText(c.Request, c.Separator));
    // The last two entries are empty: one is the blank line after the closing tag, the other is
    // what Lines returns after the final CR LF.
    const std::vector<std::string> expected = {c.Line1,      c.Line2,     Sp + c.Line3, Sp + c.Line4,
                                               Sp + c.Line5, "</object>", "",           ""};
    EXPECT_EQ(l, expected);
}

namespace {

TagCase Case(const char* Name, TTagRequest R, char Sep, std::string L1, std::string L2, std::string L3, std::string L4,
             std::string L5)
{
    return TagCase{Name, std::move(R), Sep, std::move(L1), std::move(L2), std::move(L3), std::move(L4), std::move(L5)};
}

// The request comes in by value, so a change stays within its own case. Change is a plain function
// pointer, so the lambdas passed here cannot capture anything.
TTagRequest With(TTagRequest R, void (*Change)(TTagRequest&))
{
    Change(R);
    return R;
}

// The lines as the unchanged example gives them; a case spells out just the ones its change
// affects.
const std::string Line1 = "<object data=movie/sample.amc type=\"application/x-mpeg\" copyright=\"no\" ";
const std::string Title = "<param name=\"title\" value=\"Sample\" valuetype=\"data\" />";
const std::string Size = "<param name=\"size\" value=\"123456\" valuetype=\"data\" />";
const std::string Disposition = "<param name=\"disposition\" value=\"devdl1q\" valuetype=\"data\" />";

// V holds the whole attribute value, including the size in brackets.
std::string Standby(const std::string& V)
{
    return "    standby=\"" + V + "\">";
}
std::string SizeLine(const std::string& V)
{
    return "<param name=\"size\" value=\"" + V + "\" valuetype=\"data\" />";
}

} // namespace

// The size cases sit on the edges of grouping: 999 has no separator, 1000 has one and 1234567 two.
// A minus sign stays in front of the first group, and INT32_MIN is included because its positive
// value does not fit in 32 bits. LinkUnsafeBytes passes its length of 14 so that the zero byte
// inside does not end the string early.
INSTANTIATE_TEST_SUITE_P(
    TagText, Tag,
    testing::Values(
        Case("StreamNoPictureMp3",
             With(Example(),
                  [](TTagRequest& R) {
                      R.DataKind = TDataKind::dkShortStream;
                      // No picture adds "b" between the digit and the voice letter, hence
                      // devdl2bm; with a picture nothing is put there.
                      R.NoPicture = true;
                      R.Voice = TVoice::vcMp3;
                  }),
             ',', "<object data=movie/sample.amc type=\"application/x-mpeg\" copyright=\"yes\" ",
             Standby("Sample movie (123,456byte)"), Title, Size,
             "<param name=\"disposition\" value=\"devdl2bm\" valuetype=\"data\" />"),
        Case("NoPictureNoSound",
             With(Example(),
                  [](TTagRequest& R) {
                      R.NoPicture = true;
                      // No sound still has a letter of its own, "n", so the disposition becomes
                      // devdl1bn.
                      R.Voice = TVoice::vcNone;
                  }),
             ',', Line1, Standby("Sample movie (123,456byte)"), Title, Size,
             "<param name=\"disposition\" value=\"devdl1bn\" valuetype=\"data\" />"),
        Case("StreamNoSound",
             With(Example(),
                  [](TTagRequest& R) {
                      R.DataKind = TDataKind::dkShortStream;
                      R.Voice = TVoice::vcNone;
                  }),
             ',', "<object data=movie/sample.amc type=\"application/x-mpeg\" copyright=\"yes\" ",
             Standby("Sample movie (123,456byte)"), Title, Size,
             "<param name=\"disposition\" value=\"devdl2n\" valuetype=\"data\" />"),
        Case("EmptyStandby", With(Example(), [](TTagRequest& R) { R.Standby = ""; }), ',', Line1,
             Standby(" (123,456byte)"), Title, Size, Disposition),
        Case("SizeZero", With(Example(), [](TTagRequest& R) { R.Size = 0; }), ',', Line1,
             Standby("Sample movie (0byte)"), Title, SizeLine("0"), Disposition),
        Case("Size999", With(Example(), [](TTagRequest& R) { R.Size = 999; }), ',', Line1,
             Standby("Sample movie (999byte)"), Title, SizeLine("999"), Disposition),
        Case("Size1000", With(Example(), [](TTagRequest& R) { R.Size = 1000; }), ',', Line1,
             Standby("Sample movie (1,000byte)"), Title, SizeLine("1000"), Disposition),
        Case("Size1234567", With(Example(), [](TTagRequest& R) { R.Size = 1234567; }), ',', Line1,
             Standby("Sample movie (1,234,567byte)"), Title, SizeLine("1234567"), Disposition),
        Case("SizeMax", With(Example(), [](TTagRequest& R) { R.Size = INT32_MAX; }), ',', Line1,
             Standby("Sample movie (2,147,483,647byte)"), Title, SizeLine("2147483647"), Disposition),
        Case("SizeNegative", With(Example(), [](TTagRequest& R) { R.Size = -123456; }), ',', Line1,
             Standby("Sample movie (-123,456byte)"), Title, SizeLine("-123456"), Disposition),
        Case("SizeMin", With(Example(), [](TTagRequest& R) { R.Size = INT32_MIN; }), ',', Line1,
             Standby("Sample movie (-2,147,483,648byte)"), Title, SizeLine("-2147483648"), Disposition),
        Case("DotSeparator", Example(), '.', Line1, Standby("Sample movie (123.456byte)"), Title, Size, Disposition),
        // Escaping: quotes in the quoted values, unsafe bytes in the unquoted link.
        Case("LinkWithBlank", With(Example(), [](TTagRequest& R) { R.Link = "../My Documents/x.amc"; }), ',',
             "<object data=../My%20Documents/x.amc type=\"application/x-mpeg\" copyright=\"no\" ",
             Standby("Sample movie (123,456byte)"), Title, Size, Disposition),
        Case("LinkUnsafeBytes",
             With(Example(), [](TTagRequest& R) { R.Link = std::string("a\"'<>=`#?%\x7F\t\0b", 14); }), ',',
             "<object data=a%22%27%3C%3E%3D%60%23%3F%25%7F%09%00b type=\"application/x-mpeg\" copyright=\"no\" ",
             Standby("Sample movie (123,456byte)"), Title, Size, Disposition),
        // ～ (0x81 0x60) and ソ (0x83 0x5C) keep their second bytes; a lead byte before a
        // quote is no character, so the quote is still escaped.
        Case("LinkDoubleByte", With(Example(), [](TTagRequest& R) { R.Link = "\x81\x60\x83\x5C/x&y.amc\x81\""; }), ',',
             "<object data=\x81\x60\x83\x5C/x%26y.amc\x81%22 type=\"application/x-mpeg\" copyright=\"no\" ",
             Standby("Sample movie (123,456byte)"), Title, Size, Disposition),
        // "&lt" would be read as "<" in the unquoted value; "\" as a separator.
        Case("LinkReferenceAndBackslash", With(Example(), [](TTagRequest& R) { R.Link = "../a&lt b/&copy\\x.amc"; }),
             ',', "<object data=../a%26lt%20b/%26copy%5Cx.amc type=\"application/x-mpeg\" copyright=\"no\" ",
             Standby("Sample movie (123,456byte)"), Title, Size, Disposition),
        Case("QuotesInValues",
             With(Example(),
                  [](TTagRequest& R) {
                      // Inside a quoted value just the double quote is replaced; "&", "<" and ">"
                      // stay as they are, unlike in the unquoted link.
                      R.Standby = "say \"hi\" & <b>";
                      // 0x81 followed by a quote is not a character, so that quote becomes &quot;
                      // too. Left alone, it would close the value early.
                      R.Title = "\x95\x5C\"q\"\x81\"";
                  }),
             ',', Line1, Standby("say &quot;hi&quot; & <b> (123,456byte)"),
             "<param name=\"title\" value=\"\x95\x5C&quot;q&quot;\x81&quot;\" valuetype=\"data\" />", Size,
             Disposition),
        Case("JapaneseValues",
             With(Example(),
                  [](TTagRequest& R) {
                      R.Standby = "\x83\x65\x83\x58\x83\x67";
                      // The 0x5C inside 表 is kept, whereas a backslash standing alone in a link
                      // becomes %5C.
                      R.Title = "\x95\x5C\x8E\xA6";
                  }),
             ',', Line1, Standby("\x83\x65\x83\x58\x83\x67 (123,456byte)"),
             "<param name=\"title\" value=\"\x95\x5C\x8E\xA6\" valuetype=\"data\" />", Size, Disposition)),
    [](const testing::TestParamInfo<TagCase>& I) { return std::string(I.param.Name); });

namespace {

// A numpunct facet with a separator of the test's choice, so that the results do not depend on
// which locales the machine has installed. "\3" means groups of three digits.
struct FixedSeparator : std::numpunct<char> {
    explicit FixedSeparator(char C) : Sep(C) { }
    char do_thousands_sep() const override { return Sep; }
    std::string do_grouping() const override { return "\3"; }
    char Sep;
};

} // namespace

TEST(TagText, ThousandSeparatorOfLocale)
{
    // ASCII separators are used as given. A zero byte, or one above 0x7F that is not a whole
    // character by itself in UTF-8, is replaced by a comma.
    struct {
        char Given, Used;
    } cases[] = {{'.', '.'}, {'\'', '\''}, {' ', ' '}, {'\0', ','}, {'\xE2', ','}, {'\xA0', ','}};
    for (const auto& c : cases) {
        // The locale owns the facet and deletes it with its last copy, so there is no delete here.
        const std::locale l(std::locale::classic(), new FixedSeparator(c.Given));
        // The byte is printed as a number because several of them are not printable.
        EXPECT_EQ(ThousandSeparatorOf(l), c.Used) << int(c.Given);
    }
    EXPECT_EQ(ThousandSeparatorOf(std::locale::classic()), ',');
}

TEST(TagText, UserLocaleFallsBackToComma)
{
    const char* saved = std::getenv("LC_ALL");
    // The value is copied before the first SetEnv, since changing the environment may invalidate
    // the pointer from getenv.
    const std::string old = saved ? saved : "";
    // LC_ALL overrides the other locale variables, so setting it alone decides which locale the
    // user's is.
    SetEnv("LC_ALL", "C");
    EXPECT_EQ(LocaleThousandSeparator(), ',');
    EXPECT_EQ(ComposeTagText(Example()), ComposeTagText(Example(), ','));
    SetEnv("LC_ALL", "xx_NOWHERE.bogus"); // std::locale("") throws for it
    EXPECT_EQ(LocaleThousandSeparator(), ',');
    EXPECT_EQ(ComposeTagText(Example()), ComposeTagText(Example(), ','));
    // The checks above are EXPECT, which lets a failed one continue to this line, so that later
    // tests do not inherit the changed locale. A variable that was not set before is removed
    // again.
    SetEnv("LC_ALL", old);
}

TEST(TagText, AnyBytesKeepTheMarkupWhole)
{
    std::string all;
    for (int c = 0; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    std::mt19937 random(7);
    std::string longText(1 << 20, '\0');
    for (char& c : longText)
        c = static_cast<char>(random());
    const int templateQuotes = CountQuotes(TagTemplate);
    // The inputs aim at the places where a value meets the markup. A final 0x81 stands right
    // before the template's closing quote and must not swallow it, and a zero byte must not cut
    // off what follows. longText adds a megabyte of random bytes.
    for (const std::string& s : {all, all + "\x81", longText, std::string("\x81"), std::string("\0\"", 2)}) {
        TTagRequest r = Example();
        r.Link = r.Standby = r.Title = s;
        const std::string text = ComposeTagText(r, ',');
        // The template has 24 quotes: four in the first line, two in the second and six in each
        // param line. Any quote let through from a value would raise the count.
        EXPECT_EQ(CountQuotes(text), templateQuotes);
        // A shorter text would make size() - 13 wrap around, so the test stops here instead. The
        // 13 bytes are the closing tag and two CR LF pairs.
        ASSERT_GE(text.size(), 13u);
        EXPECT_EQ(text.substr(text.size() - 13), "</object>\r\n\r\n");
        // The unquoted link ends at the first blank.
        const std::size_t data = text.find("data=") + 5;
        // If a blank in the link were left unescaped, the first one found would not be followed by
        // the type attribute.
        EXPECT_EQ(text.compare(text.find(' ', data), 7, " type=\""), 0);
    }
}
