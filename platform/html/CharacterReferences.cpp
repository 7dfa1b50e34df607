/*
 * Decodes a value by letting Gumbo parse a tiny page built around it, so references follow the
 * parser's own rules for attributes. The value comes back as written when it holds no ampersand or
 * the parse gives no title.
 */
#include "platform/html/CharacterReferences.h"

#include "platform/html/HtmlTree.h"

#include "platform/html/GumboLibrary.h"

#include <vector>

namespace verandel {

std::string DecodeAttributeText(std::string_view Written, char Quote)
{
    if (Written.find('&') == std::string_view::npos)
        return std::string(Written);
    // The parser's own table of references: the value parsed as an attribute of its own.
    std::string page = "<p title=";
    // The quoting is kept because it decides where the value ends: unquoted, a blank or ">" would
    // close it.
    if (Quote)
        page += Quote;
    page += Written;
    if (Quote)
        page += Quote;
    page += '>';
    const THtmlTree tree(page);
    if (!tree.Document())
        return std::string(Written);
    std::vector<const GumboNode*> stack{tree.Document()};
    while (!stack.empty()) {
        const GumboNode* n = stack.back();
        stack.pop_back();
        const GumboVector& children = n->type == GUMBO_NODE_DOCUMENT ? n->v.document.children : n->v.element.children;
        // The value is copied into the returned string before tree, which owns it, is destroyed.
        if (n->type == GUMBO_NODE_ELEMENT && n->v.element.tag == GUMBO_TAG_P)
            if (const GumboAttribute* title = AttributeNamed(n->v.element.attributes, "title"))
                return title->value;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type == GUMBO_NODE_ELEMENT)
                stack.push_back(child);
        }
    }
    return std::string(Written);
}

} // namespace verandel
