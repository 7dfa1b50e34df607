/*
 * Finds the movie objects and the declared encoding of a page in one walk over its parsed tree.
 * ScanPage visits the nodes, NamesMovie picks the object elements, and TagOf and DeclarationOf
 * gather what a match holds. Positions are offsets into Page, so the same bytes that were parsed
 * must be passed all the way down. The result holds offsets and copied strings but no tree
 * pointers, and so outlives the tree, which is gone when ScanPage returns.
 */
#include "platform/html/MovieTags.h"

#include "platform/html/GumboLibrary.h"

#include <algorithm>
#include <string>

namespace verandel {

namespace {

// Folds ASCII letters only. The last comparison is true only when both strings end together, so
// "size" does not match "sizes".
bool SameLetters(const char* A, const char* B)
{
    for (; *A && *B; ++A, ++B) {
        const char x = *A >= 'A' && *A <= 'Z' ? char(*A - 'A' + 'a') : *A;
        const char y = *B >= 'A' && *B <= 'Z' ? char(*B - 'A' + 'a') : *B;
        if (x != y)
            return false;
    }
    return *A == *B;
}

const GumboAttribute* Attribute(const GumboElement& E, const char* Name)
{
    return AttributeNamed(E.attributes, Name);
}

// For data="a.amc" with the name at offset 10, the raw value covers 15 to 22 with its quotes, and
// Begin and End become 16 and 21.
TAttributeValue ValueOf(const GumboAttribute* A, std::string_view Page)
{
    TAttributeValue v;
    if (!A)
        return v;
    v.Present = true;
    v.Offset = A->name_start.offset;
    const GumboStringPiece& raw = A->original_value;
    // Gumbo gives a name without a value its name as the value written.
    if (raw.length == 0 || !raw.data || raw.data == A->original_name.data) {
        // The empty value right after the name.
        v.Begin = v.End = A->name_end.offset;
        return v;
    }
    v.Assigned = true;
    // The raw piece points into the parsed buffer, so the subtraction is valid only for that same
    // Page.
    v.Begin = std::size_t(raw.data - Page.data());
    v.End = v.Begin + raw.length;
    const char first = raw.data[0];
    if (first == '"' || first == '\'') {
        v.Quote = first;
        ++v.Begin;
        if (v.End > v.Begin && Page[v.End - 1] == first)
            --v.End;
    }
    return v;
}

// The part of a link before its query and fragment.
std::string_view LinkPath(const char* Link)
{
    std::string_view s(Link);
    return s.substr(0, s.find_first_of("?#"));
}

// A matching type is enough; any other type still leaves the decision to data, so "a.AMC?x=1" is a
// movie by its path "a.AMC".
bool NamesMovie(const GumboElement& E)
{
    if (const GumboAttribute* type = Attribute(E, "type")) {
        std::string_view t(type->value);
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\n' || t.front() == '\r'))
            t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
            t.remove_suffix(1);
        if (SameLetters(std::string(t).c_str(), "application/x-mpeg"))
            return true;
    }
    if (const GumboAttribute* data = Attribute(E, "data")) {
        std::string_view path = LinkPath(data->value);
        while (!path.empty() && (path.back() == ' ' || path.back() == '\t' || path.back() == '\n'))
            path.remove_suffix(1);
        return path.size() >= 4 && SameLetters(std::string(path.substr(path.size() - 4)).c_str(), ".amc");
    }
    return false;
}

// The namespace test keeps out elements of the same tag name inside SVG or MathML.
bool IsHtml(const GumboNode* N, GumboTag Tag)
{
    return N->type == GUMBO_NODE_ELEMENT && N->v.element.tag == Tag
        && N->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

TMovieTag TagOf(const GumboNode* Object, std::string_view Page)
{
    const GumboElement& e = Object->v.element;
    TMovieTag t;
    t.Offset = e.start_pos.offset;
    t.Data = ValueOf(Attribute(e, "data"), Page);
    t.Type = ValueOf(Attribute(e, "type"), Page);
    t.Copyright = ValueOf(Attribute(e, "copyright"), Page);
    t.Standby = ValueOf(Attribute(e, "standby"), Page);
    const std::pair<const char*, TMovieParam*> params[] = {
        {"title", &t.Title}, {"size", &t.Size}, {"disposition", &t.Disposition}};
    // Direct children only: a param inside a nested object belongs to that object.
    for (unsigned i = 0; i < e.children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
        if (!IsHtml(child, GUMBO_TAG_PARAM))
            continue;
        const GumboAttribute* name = Attribute(child->v.element, "name");
        if (!name)
            continue;
        for (const auto& [Wanted, Param] : params) {
            // Present is set even when the param has no value attribute, so a later param of the
            // same name cannot fill it in.
            if (Param->Present || !SameLetters(name->value, Wanted))
                continue;
            Param->Present = true;
            Param->Offset = child->v.element.start_pos.offset;
            Param->Value = ValueOf(Attribute(child->v.element, "value"), Page);
        }
    }
    return t;
}

std::optional<TDeclaredCharset> DeclarationOf(const GumboElement& Meta)
{
    // A charset attribute decides alone, even when its label is empty or unknown; http-equiv and
    // content are not consulted then.
    if (const GumboAttribute* charset = Attribute(Meta, "charset"))
        return TDeclaredCharset{charset->value, Meta.start_pos.offset};
    const GumboAttribute* equiv = Attribute(Meta, "http-equiv");
    const GumboAttribute* content = Attribute(Meta, "content");
    if (!equiv || !content || !SameLetters(equiv->value, "content-type"))
        return std::nullopt;
    if (auto label = CharsetInContent(content->value))
        return TDeclaredCharset{std::move(*label), Meta.start_pos.offset};
    return std::nullopt;
}

} // namespace

TPageScan ScanPage(std::string_view Page, const THtmlLimits& Limits)
{
    TPageScan scan;
    const THtmlTree tree(Page, Limits);
    scan.Outcome = tree.Outcome();
    if (!tree.Document())
        return scan;
    // In document order, without recursion: pages may nest elements by the hundred thousand.
    std::vector<const GumboNode*> stack{tree.Document()};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector* children = nullptr;
        if (n->type == GUMBO_NODE_DOCUMENT) {
            children = &n->v.document.children;
        } else if (n->type == GUMBO_NODE_ELEMENT || n->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& e = n->v.element;
            children = &e.children;
            // The children of a movie object are walked too, so an object nested in it can get a
            // tag of its own. Declared stays empty until a meta yields a label, so metas without
            // one are passed over.
            if (IsHtml(n, GUMBO_TAG_OBJECT) && NamesMovie(e))
                scan.Tags.push_back(TagOf(n, Page));
            else if (IsHtml(n, GUMBO_TAG_META) && !scan.Declared)
                scan.Declared = DeclarationOf(e);
        }
        // Pushed last to first, so that the first child is popped next.
        if (children)
            for (unsigned i = children->length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    // A table's misplaced content comes before the table in the tree, after it in the page.
    std::stable_sort(scan.Tags.begin(), scan.Tags.end(),
                     [](const TMovieTag& A, const TMovieTag& B) { return A.Offset < B.Offset; });
    return scan;
}

} // namespace verandel
