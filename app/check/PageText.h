#pragma once
#include <QString>
#include <string_view>

#include "platform/html/MovieTags.h"
#include "platform/html/PageCharset.h"

namespace verandel {

// Bytes of a page as text, read in the page's encoding; what does not decode shows as U+FFFD.
QString PageText(std::string_view Bytes, TCharset Charset);

// An attribute's value as a browser takes it: read in the page's encoding, its character
// references replaced.
QString AttributeText(std::string_view Page, const TAttributeValue& Value, TCharset Charset);

} // namespace verandel
