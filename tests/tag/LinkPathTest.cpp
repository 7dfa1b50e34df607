/*
 * Checks how a link from a page's folder to a movie is built out of two file paths, along with the
 * helpers that count delimiters, append one and compare drives. The table LinkCases feeds the
 * parameterised suite, which runs it with both separators. Paths with Shift_JIS names have plain
 * tests of their own, because swapping separators byte by byte would break a character whose
 * second byte is 0x5C. The last test checks rules over random bytes, then exact results for very
 * long paths.
 */
#include "tag/LinkPath.h"

#include "text/HenkanFnc.h"

#include <gtest/gtest.h>

#include "tests/support/WithSeparator.h"

#include <random>
#include <string>
#include <tuple>

using namespace verandel;
using verandel::test::WithSeparator;

namespace {

// Paths are written with "\" and Result with "/", since the expected link is the same whichever
// separator the paths use.
struct LinkCase {
    const char* Name;
    std::string PageDir, MoviePath, Result;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const LinkCase& C, std::ostream* Os)
{
    *Os << C.Name;
}

} // namespace

class Link : public testing::TestWithParam<std::tuple<LinkCase, char>> { };

TEST_P(Link, RelativeLinkPath)
{
    const auto& [C, Delimiter] = GetParam();
    EXPECT_EQ(RelativeLinkPath(WithSeparator(C.PageDir, Delimiter), WithSeparator(C.MoviePath, Delimiter), Delimiter),
              C.Result);
}

const LinkCase LinkCases[] = {
    // Copy mode: the movie folder.
    {"SameFolder", "C:\\web\\", "C:\\web\\", ""},
    {"SubFolder", "C:\\web\\", "C:\\web\\movie\\", "movie/"},
    {"Sibling", "C:\\web\\html\\", "C:\\web\\movie\\", "../movie/"},
    {"TwoUp", "C:\\web\\html\\sub\\", "C:\\web\\", "../../"},
    {"OtherDrive", "C:\\web\\", "D:\\clips\\", "../../D:/clips/"},
    {"CaseDiffers", "C:\\Web\\", "C:\\web\\movie\\", "../web/movie/"},
    {"PageWithoutDelimiter", "C:\\web\\html", "C:\\web\\html\\movie\\", "movie/"},
    {"PageBelowMovie", "C:\\web\\html\\", "C:\\web\\", "../"},
    {"MovieWithoutDelimiter", "C:\\web\\", "C:\\web\\movie", "movie"},
    // Direct mode: the movie file.
    {"File", "C:\\web\\", "C:\\web\\clip.amc", "clip.amc"},
    {"FileInSubFolder", "C:\\web\\", "C:\\web\\movie\\clip.amc", "movie/clip.amc"},
    {"PrefixIsNotAFolder", "C:\\web\\", "C:\\website\\x.amc", "../website/x.amc"},
    {"FileOnOtherDrive", "C:\\web\\", "D:\\clip.amc", "../../D:/clip.amc"},
    {"Rooted", "\\home\\u\\web\\html\\", "\\srv\\clips\\x.amc", "../../../../srv/clips/x.amc"},
    {"EmptyPage", "", "C:\\web\\x.amc", "../C:/web/x.amc"},
    {"EmptyBoth", "", "", "../"},
};

// Test names must be unique and cannot hold "\" or "/", so the separator is spelled as a word.
INSTANTIATE_TEST_SUITE_P(LinkPath, Link, testing::Combine(testing::ValuesIn(LinkCases), testing::Values('\\', '/')),
                         [](const testing::TestParamInfo<Link::ParamType>& I) {
                             return std::string(std::get<0>(I.param).Name)
                                 + (std::get<1>(I.param) == '/' ? "_Slash" : "_Backslash");
                         });

// 表 is 0x95 0x5C and ソ 0x83 0x5C: their second byte is never a separator.
TEST(LinkPath, DoubleByteFolderNamesStayWhole)
{
    // KanjiPageEnd ends in 0x5C, but that byte belongs to 表, so the page still counts as lacking
    // its delimiter.
    const LinkCase cases[] = {
        {"SharedKanjiFolder", "C:\\\x95\x5C\\a\\", "C:\\\x95\x5C\\b\\", "../b/"},
        {"KanjiThenDiffer", "C:\\\x95\x5Cx\\", "C:\\\x95\x5Cy\\", "../\x95\x5Cy/"},
        {"KanjiInTarget", "C:\\web\\", "C:\\web\\\x83\x5C\x83\x5C\\x.amc", "\x83\x5C\x83\x5C/x.amc"},
        {"KanjiPageEnd", "C:\\\x95\x5C", "C:\\\x95\x5C\\m\\", "m/"},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(RelativeLinkPath(c.PageDir, c.MoviePath), c.Result) << c.Name;
    // With "/" as separator a 0x5C byte is plain text.
    EXPECT_EQ(RelativeLinkPath("/a/\x95\x5C/", "/a/b\\c", '/'), "../b\\c");
}

TEST(LinkPath, AppendPathDelimiter)
{
    const struct {
        std::string In;
        char Delimiter;
        std::string Out;
    } cases[] = {
        {"", '\\', "\\"},
        {"C:\\web", '\\', "C:\\web\\"},
        {"C:\\web\\", '\\', "C:\\web\\"},
        {"C:\\\x83\x5C", '\\', "C:\\\x83\x5C\\"},
        {"C:\\\x83\x5C\\", '\\', "C:\\\x83\x5C\\"},
        {"", '/', "/"},
        {"/home/u", '/', "/home/u/"},
        {"/home/u/", '/', "/home/u/"},
        {"/home/u\\", '/', "/home/u\\/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppendPathDelimiter(c.In, c.Delimiter), c.Out) << c.In;
}

TEST(LinkPath, CountPathDelimiters)
{
    // The literal with b after 表 is split because b is a hex digit and would be read into the \x5C
    // escape.
    const struct {
        std::string In;
        int Count;
    } cases[] = {
        {"", 0},
        {"web", 0},
        {"web\\", 1},
        {"C:\\web\\html\\", 3},
        {"\x95\x5C\x95\x5C\\", 1}, // 表表 then one delimiter
        {"a\\\x95\x5C"
         "b\\",
         2}, // the character after a delimiter is removed whole
        {"a\\\\", 1}, // an empty name is skipped with its delimiter
        {"a\\", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountPathDelimiters(c.In), c.Count) << c.In;
    EXPECT_EQ(CountPathDelimiters("home/u/web/", '/'), 3);
    EXPECT_EQ(CountPathDelimiters("a\\b\\", '/'), 0);
}

TEST(LinkPath, OnSameDrive)
{
    // Drives differ when both paths start with a letter and a colon and the letters differ in more
    // than case. A share, a rooted path or a digit before the colon names no drive, which gives
    // true.
    const struct {
        const char* Page;
        const char* Movie;
        bool Same;
    } cases[] = {
        {"C:\\web\\", "C:\\web\\movie\\", true},
        {"c:\\web\\", "C:\\clips\\x.amc", true},
        {"C:\\web\\", "D:\\clips\\", false},
        {"C:", "d:", false},
        {"C:\\web\\", "\\\\server\\share\\", true},
        {"/home/u/web/", "/srv/clips/", true},
        {"/home/u/web/", "D:\\clips\\", true},
        {"1:\\", "2:\\", true},
        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnSameDrive(c.Page, c.Movie), c.Same) << c.Page << " | " << c.Movie;
}

namespace {

// Skips whatever byte follows a lead byte, so in 0x95 0x5C 0x5C the last byte is the one found. A
// lead byte at the very end just ends the loop.
bool HasSingleByte(const std::string& S, char Byte)
{
    for (std::size_t i = 0; i < S.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(S[i])))
            ++i;
        else if (S[i] == Byte)
            return true;
    }
    return false;
}

} // namespace

TEST(LinkPath, AnyBytes)
{
    // The fixed seed repeats the same paths on every run, so a failure can be reproduced.
    std::mt19937 random(11);
    const auto randomPath = [&random](std::size_t N) {
        // Mostly delimiters, letters, lead bytes and 0x5C trail bytes, plus any byte.
        static const char pick[] = {'\\', '\\', 'a', 'b', '\x95', '\x5C', '\x81', '\0', '\xFF', ':', '/'};
        std::string s(N, '\0');
        for (char& c : s)
            c = random() % 4 == 0 ? static_cast<char>(random()) : pick[random() % sizeof pick];
        return s;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string page = randomPath(random() % 12);
        // About a third of the movies begin with the page's path, so that long shared prefixes are
        // covered too.
        const std::string movie = random() % 3 == 0 ? page + randomPath(random() % 6) : randomPath(random() % 12);
        for (char delimiter : {'\\', '/'}) {
            const std::string r = RelativeLinkPath(page, movie, delimiter);
            // With "/" as delimiter a backslash is plain text and may stay in the link.
            if (delimiter == '\\') {
                ASSERT_FALSE(HasSingleByte(r, '\\')) << page << " | " << movie;
            }
            ASSERT_GE(CountPathDelimiters(page, delimiter), 0);
            ASSERT_FALSE(AppendPathDelimiter(page, delimiter).empty());
            // The result is not compared; for random bytes the call just has to return.
            OnSameDrive(page, movie);
        }
    }
    // Deep and long paths.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "d\\";
    EXPECT_EQ(RelativeLinkPath(deep, deep + "x.amc"), "x.amc");
    std::string up;
    // One more than the folders in deep, because the delimiter after E: is climbed as well.
    for (int i = 0; i < 100001; ++i)
        up += "../";
    EXPECT_EQ(RelativeLinkPath("E:\\" + deep, "F:\\x.amc"), up + "F:/x.amc");
    EXPECT_EQ(CountPathDelimiters(deep), 100000);
    // 0x81 takes the 0x5C after it as its second byte, so the page has no folder to climb and the
    // movie's name stays whole.
    EXPECT_EQ(RelativeLinkPath("a\x81", "a\x81\\m\\"), "a\x81\\m/");
}
