#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/html/HtmlTree.h"
#include "platform/html/PageCharset.h"

namespace verandel {

// An attribute as the page writes it: Begin and End enclose the value's bytes, the quotes
// left out, so that the value can be replaced without touching any other byte.
struct TAttributeValue {
    bool Present = false;
    bool Assigned = false; // "=" and a value follow the name; else Begin = End, just after it
    std::size_t Begin = 0;
    std::size_t End = 0;
    char Quote = 0; // '"', '\'', or 0 for an unquoted value
    std::size_t Offset = 0; // where the attribute's name starts

    std::string_view In(std::string_view Page) const { return Page.substr(Begin, End - Begin); }
};

// A param element of the tag: where it starts, and its value attribute.
struct TMovieParam {
    bool Present = false;
    std::size_t Offset = 0;
    TAttributeValue Value;
};

// An object element that offers an ezmovie movie: of type application/x-mpeg, or whose data
// link names a .amc file. Its params are the first of each name among its own children.
struct TMovieTag {
    std::size_t Offset = 0; // the "<" of its start tag
    TAttributeValue Data;
    TAttributeValue Type;
    TAttributeValue Copyright;
    TAttributeValue Standby;
    TMovieParam Title;
    TMovieParam Size;
    TMovieParam Disposition;
};

// What a page holds for a check: its movie tags in the order they start, and the first meta
// element that declares an encoding.
struct TPageScan {
    THtmlOutcome Outcome = THtmlOutcome::hoParsed;
    std::vector<TMovieTag> Tags;
    std::optional<TDeclaredCharset> Declared;
};

TPageScan ScanPage(std::string_view Page, const THtmlLimits& Limits = {});

} // namespace verandel
