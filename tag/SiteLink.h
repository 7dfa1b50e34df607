#pragma once
#include <cstdint>
#include <string>

namespace verandel {

// How a tag links its movie: from the page's folder, from the site's root, or by its whole address.
enum class TLinkKind : std::uint8_t { lkRelative, lkRoot, lkAbsolute };

// A site's public address as links are built from it, CP932 bytes: Origin "https://example.jp"
// (scheme, host and port, no final "/") and Path "/~user/" (decoded, beginning and ending in
// "/"). A site without an address has both empty.
struct TSiteAddress {
    std::string Origin;
    std::string Path;
};

// The link of a site's movie, of that kind. PageDir and MoviePath lie below the folder Root
// (which ends in Delimiter; both begin with its bytes), MoviePath a folder ending in Delimiter
// or a file, as RelativeLinkPath takes it:
// - lkRelative: RelativeLinkPath(PageDir, MoviePath);
// - lkRoot: the address's path ("/" without one), then the movie's path below Root with "/"
//   separators ("/~user/movies/clip.amc");
// - lkAbsolute: the origin, then the same ("https://example.jp/~user/movies/clip.amc").
// Nothing is escaped.
std::string SiteLinkPath(TLinkKind Kind, const std::string& PageDir, const std::string& Root,
                         const std::string& MoviePath, const TSiteAddress& Address, char Delimiter = '\\');

} // namespace verandel
