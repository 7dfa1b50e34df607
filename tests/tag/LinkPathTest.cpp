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

struct LinkCase {
    const char* Name;
    std::string PageDir, MoviePath, Result;
};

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

INSTANTIATE_TEST_SUITE_P(LinkPath, Link, testing::Combine(testing::ValuesIn(LinkCases), testing::Values('\\', '/')),
                         [](const testing::TestParamInfo<Link::ParamType>& I) {
                             return std::string(std::get<0>(I.param).Name)
                                 + (std::get<1>(I.param) == '/' ? "_Slash" : "_Backslash");
                         });

// 表 is 0x95 0x5C and ソ 0x83 0x5C: their second byte is never a separator.
TEST(LinkPath, DoubleByteFolderNamesStayWhole)
{
    const LinkCase Cases[] = {
        {"SharedKanjiFolder", "C:\\\x95\x5C\\a\\", "C:\\\x95\x5C\\b\\", "../b/"},
        {"KanjiThenDiffer", "C:\\\x95\x5Cx\\", "C:\\\x95\x5Cy\\", "../\x95\x5Cy/"},
        {"KanjiInTarget", "C:\\web\\", "C:\\web\\\x83\x5C\x83\x5C\\x.amc", "\x83\x5C\x83\x5C/x.amc"},
        {"KanjiPageEnd", "C:\\\x95\x5C", "C:\\\x95\x5C\\m\\", "m/"},
    };
    for (const LinkCase& C : Cases)
        EXPECT_EQ(RelativeLinkPath(C.PageDir, C.MoviePath), C.Result) << C.Name;
    // With "/" as separator a 0x5C byte is plain text.
    EXPECT_EQ(RelativeLinkPath("/a/\x95\x5C/", "/a/b\\c", '/'), "../b\\c");
}

TEST(LinkPath, AppendPathDelimiter)
{
    const struct {
        std::string In;
        char Delimiter;
        std::string Out;
    } Cases[] = {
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
    for (const auto& C : Cases)
        EXPECT_EQ(AppendPathDelimiter(C.In, C.Delimiter), C.Out) << C.In;
}

TEST(LinkPath, CountPathDelimiters)
{
    const struct {
        std::string In;
        int Count;
    } Cases[] = {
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
    for (const auto& C : Cases)
        EXPECT_EQ(CountPathDelimiters(C.In), C.Count) << C.In;
    EXPECT_EQ(CountPathDelimiters("home/u/web/", '/'), 3);
    EXPECT_EQ(CountPathDelimiters("a\\b\\", '/'), 0);
}

TEST(LinkPath, OnSameDrive)
{
    const struct {
        const char* Page;
        const char* Movie;
        bool Same;
    } Cases[] = {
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
    for (const auto& C : Cases)
        EXPECT_EQ(OnSameDrive(C.Page, C.Movie), C.Same) << C.Page << " | " << C.Movie;
}

namespace {

bool HasSingleByte(const std::string& S, char Byte)
{
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (IsLeadByte(static_cast<unsigned char>(S[I])))
            ++I;
        else if (S[I] == Byte)
            return true;
    }
    return false;
}

} // namespace

TEST(LinkPath, AnyBytes)
{
    std::mt19937 Random(11);
    const auto RandomPath = [&Random](std::size_t N) {
        // Mostly delimiters, letters, lead bytes and 0x5C trail bytes, plus any byte.
        static const char Pick[] = {'\\', '\\', 'a', 'b', '\x95', '\x5C', '\x81', '\0', '\xFF', ':', '/'};
        std::string S(N, '\0');
        for (char& C : S)
            C = Random() % 4 == 0 ? static_cast<char>(Random()) : Pick[Random() % sizeof Pick];
        return S;
    };
    for (int Round = 0; Round < 20000; ++Round) {
        const std::string Page = RandomPath(Random() % 12);
        const std::string Movie = Random() % 3 == 0 ? Page + RandomPath(Random() % 6) : RandomPath(Random() % 12);
        for (char Delimiter : {'\\', '/'}) {
            const std::string R = RelativeLinkPath(Page, Movie, Delimiter);
            if (Delimiter == '\\') {
                ASSERT_FALSE(HasSingleByte(R, '\\')) << Page << " | " << Movie;
            }
            ASSERT_GE(CountPathDelimiters(Page, Delimiter), 0);
            ASSERT_FALSE(AppendPathDelimiter(Page, Delimiter).empty());
            OnSameDrive(Page, Movie);
        }
    }
    // Deep and long paths.
    std::string Deep;
    for (int I = 0; I < 100000; ++I)
        Deep += "d\\";
    EXPECT_EQ(RelativeLinkPath(Deep, Deep + "x.amc"), "x.amc");
    std::string Up;
    for (int I = 0; I < 100001; ++I)
        Up += "../";
    EXPECT_EQ(RelativeLinkPath("E:\\" + Deep, "F:\\x.amc"), Up + "F:/x.amc");
    EXPECT_EQ(CountPathDelimiters(Deep), 100000);
    EXPECT_EQ(RelativeLinkPath("a\x81", "a\x81\\m\\"), "a\x81\\m/");
}
