#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct GumboInternalNode;

namespace verandel {

// What one page may cost. A page larger than MaxPageBytes is not parsed; a parse whose tree
// would take more than MaxTreeBytes, or that runs longer than MaxTime, is given up. Gumbo's
// tree construction is quadratic on some markup (deep tables, list items, formatting elements
// by the thousand), so a page of a few megabytes can otherwise cost minutes and gigabytes.
struct THtmlLimits {
    std::size_t MaxPageBytes = std::size_t(4) << 20;
    std::size_t MaxTreeBytes = std::size_t(256) << 20;
    std::chrono::milliseconds MaxTime{5000};
};

// hoNoParser: Gumbo could not be opened (HtmlParserError says why).
enum class THtmlOutcome { hoParsed, hoTooLarge, hoOutOfMemory, hoOutOfTime, hoNoParser };

// Why Gumbo could not be opened; empty when it could.
std::string HtmlParserError();

// A page parsed as a browser parses it (Gumbo, the HTML5 algorithm), from its bytes as they
// are: positions are byte offsets into Page, which must outlive the tree. Pages in Shift_JIS or
// EUC-JP keep their markup, as no byte of a double-byte character is one of the markup's ASCII
// characters; their text and values are then no UTF-8, so read them at their offsets.
// Parse errors are not kept. Every block of the tree is Gumbo's through our allocator and is
// freed from our own list, never by Gumbo's recursive walk of the tree: a page of many nested
// elements needs no more stack than any other.
class THtmlTree {
public:
    explicit THtmlTree(std::string_view Page, const THtmlLimits& Limits = {});
    ~THtmlTree();
    THtmlTree(const THtmlTree&) = delete;
    THtmlTree& operator=(const THtmlTree&) = delete;

    THtmlOutcome Outcome() const { return FOutcome; }
    // The document node; null unless parsed.
    const GumboInternalNode* Document() const { return FDocument; }
    std::string_view Page() const { return FPage; }

private:
    struct TArena;
    std::unique_ptr<TArena> FArena;
    std::string_view FPage;
    THtmlOutcome FOutcome = THtmlOutcome::hoParsed;
    const GumboInternalNode* FDocument = nullptr;
};

} // namespace verandel
