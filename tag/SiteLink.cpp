#include "tag/SiteLink.h"

#include "tag/LinkPath.h"

namespace verandel {

std::string SiteLinkPath(TLinkKind Kind, const std::string& PageDir, const std::string& Root,
                         const std::string& MoviePath, const TSiteAddress& Address, char Delimiter)
{
    if (Kind == TLinkKind::lkRelative)
        return RelativeLinkPath(PageDir, MoviePath, Delimiter);
    std::string r = Kind == TLinkKind::lkAbsolute ? Address.Origin : std::string();
    r += Address.Path.empty() ? std::string("/") : Address.Path;
    // From the root the relative link climbs nowhere: it is the movie's path under the root.
    return r + RelativeLinkPath(Root, MoviePath, Delimiter);
}

} // namespace verandel
