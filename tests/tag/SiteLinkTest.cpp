/*
 * Checks how a link is composed from its kind, the page's folder, the site's root folder, the
 * movie's path and the site's address. One table runs through the relative, root and absolute
 * kinds with both separators, and a separate test shows that special characters pass through
 * unchanged.
 */
#include "tag/SiteLink.h"

#include <gtest/gtest.h>

#include "tests/support/WithSeparator.h"

#include <string>

using namespace verandel;
using verandel::test::WithSeparator;

namespace {

const TSiteAddress NoAddress{};
// The origin has no final "/" while the path starts and ends with one, so origin, path and the
// movie's place below the root join with single separators.
const TSiteAddress AtOrigin{"https://example.jp", "/"};
const TSiteAddress UnderUser{"https://example.jp", "/~user/"};

} // namespace

// Pages and movies beside, below and above each other in the site C:\web\, folders of the copy
// page (the copy's name follows) and files of the direct page, under each kind of address.
TEST(SiteLink, KindsOverPlaces)
{
    const struct {
        const char* Name;
        TLinkKind Kind;
        std::string Page, Movie;
        TSiteAddress Address;
        std::string Link;
    } cases[] = {
        {"relative beside", TLinkKind::lkRelative, "C:\\web\\html\\", "C:\\web\\movie\\", UnderUser, "../movie/"},
        {"root beside", TLinkKind::lkRoot, "C:\\web\\html\\", "C:\\web\\movie\\", NoAddress, "/movie/"},
        {"root beside, address at the origin", TLinkKind::lkRoot, "C:\\web\\html\\", "C:\\web\\movie\\", AtOrigin,
         "/movie/"},
        {"root beside, address with a path", TLinkKind::lkRoot, "C:\\web\\html\\", "C:\\web\\movie\\", UnderUser,
         "/~user/movie/"},
        {"absolute beside", TLinkKind::lkAbsolute, "C:\\web\\html\\", "C:\\web\\movie\\", AtOrigin,
         "https://example.jp/movie/"},
        {"absolute beside, address with a path", TLinkKind::lkAbsolute, "C:\\web\\html\\", "C:\\web\\movie\\",
         UnderUser, "https://example.jp/~user/movie/"},
        {"root, movie in the root", TLinkKind::lkRoot, "C:\\web\\html\\", "C:\\web\\", UnderUser, "/~user/"},
        {"relative below", TLinkKind::lkRelative, "C:\\web\\", "C:\\web\\movie\\clip.amc", UnderUser, "movie/clip.amc"},
        {"root below", TLinkKind::lkRoot, "C:\\web\\", "C:\\web\\movie\\clip.amc", UnderUser, "/~user/movie/clip.amc"},
        {"relative above", TLinkKind::lkRelative, "C:\\web\\a\\b\\", "C:\\web\\clip.amc", UnderUser, "../../clip.amc"},
        {"root above", TLinkKind::lkRoot, "C:\\web\\a\\b\\", "C:\\web\\clip.amc", NoAddress, "/clip.amc"},
        {"absolute above", TLinkKind::lkAbsolute, "C:\\web\\a\\b\\", "C:\\web\\clip.amc", UnderUser,
         "https://example.jp/~user/clip.amc"},
        {"absolute, page without its final separator", TLinkKind::lkAbsolute, "C:\\web\\a", "C:\\web\\a\\clip.amc",
         AtOrigin, "https://example.jp/a/clip.amc"},
        // 表 (0x95 0x5C) in a folder's name: its second byte is no separator.
        {"root, double-byte name", TLinkKind::lkRoot, "C:\\web\\", "C:\\web\\\x95\x5C\\clip.amc", NoAddress,
         "/\x95\x5C/clip.amc"},
    };
    for (const auto& c : cases)
        for (const char delimiter : {'\\', '/'}) {
            // WithSeparator works on single bytes and would turn the 0x5C inside 表 into "/",
            // leaving a different name, so this case runs with "\" alone.
            if (delimiter == '/' && c.Movie.find('\x95') != std::string::npos)
                continue;
            EXPECT_EQ(SiteLinkPath(c.Kind, WithSeparator(c.Page, delimiter), WithSeparator("C:\\web\\", delimiter),
                                   WithSeparator(c.Movie, delimiter), c.Address, delimiter),
                      c.Link)
                << c.Name << " with " << delimiter;
        }
}

// The link is composed raw: the tag escapes it (TagText).
TEST(SiteLink, NothingEscaped)
{
    // The blanks, "&" and "#" stay as they are in the address's path as well as in the movie's,
    // and the port stays part of the origin.
    EXPECT_EQ(SiteLinkPath(TLinkKind::lkAbsolute, "/s/p/", "/s/", "/s/My Clips/a&b #1.amc",
                           {"http://example.jp:8080", "/my site/"}, '/'),
              "http://example.jp:8080/my site/My Clips/a&b #1.amc");
}
