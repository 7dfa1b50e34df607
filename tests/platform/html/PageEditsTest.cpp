/*
 * Checks the byte-level helpers for page text: offsets turned into lines and columns, edits
 * applied by byte range, and character references decoded in attribute values.
 */
#include "platform/html/ByteEdits.h"
#include "platform/html/CharacterReferences.h"
#include "platform/html/TextPlace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace verandel;

// Lines end in LF, CR LF or a lone CR; columns count bytes, a double-byte character as two.
TEST(PageEdits, Places)
{
    const std::string page = "ab\ncd\r\n\x82\xA0x\ry\r\r\nz";
    const TLineIndex index(page);
    const std::pair<std::size_t, TTextPlace> cases[] = {
        {0, {1, 1}}, {2, {1, 3}},  {3, {2, 1}},  {5, {2, 3}},  {6, {2, 4}},  {7, {3, 1}},
        {9, {3, 3}}, {11, {4, 1}}, {12, {4, 2}}, {13, {5, 1}}, {15, {6, 1}}, {16, {6, 2}},
    };
    for (const auto& [Offset, Place] : cases)
        EXPECT_EQ(index.At(Offset), Place) << Offset;
}

TEST(PageEdits, OnlyTheEditedBytesChange)
{
    const std::string page = "\xEF\xBB\xBF<p a=\"12\" b='x'>\r\n\x83\x5C (99byte)";
    // Edits come in no particular order, and their offsets refer to the unedited page: "12" grows
    // by two bytes, yet "99" is still hit. The last edit is empty and changes nothing.
    const std::string edited = ApplyEdits(page,
                                          {{page.find("99"), page.find("99") + 2, "1,234"},
                                           {page.find("12"), page.find("12") + 2, "1234"},
                                           {page.find('x'), page.find('x'), ""}});
    EXPECT_EQ(edited, "\xEF\xBB\xBF<p a=\"1234\" b='x'>\r\n\x83\x5C (1,234byte)");
    EXPECT_EQ(ApplyEdits(page, {}), page);
    // These ranges share byte 5; the next one ends a byte past the page.
    EXPECT_THROW(ApplyEdits(page, {{3, 6, "a"}, {5, 7, "b"}}), std::invalid_argument);
    EXPECT_THROW(ApplyEdits(page, {{3, page.size() + 1, "a"}}), std::invalid_argument);
}

// References replaced as a browser replaces them in an attribute value.
TEST(PageEdits, CharacterReferences)
{
    // The char is the quote around the value, 0 for none.
    const std::pair<std::pair<std::string, char>, std::string> cases[] = {
        {{"a&amp;b", '"'}, "a&b"},
        {{"&#21205;&#x753B;.amc", '\''}, "\xE5\x8B\x95\xE7\x94\xBB.amc"},
        {{"say &quot;hi&quot", '"'}, "say \"hi\""},
        {{"x&ampy", 0}, "x&ampy"},
        {{"&lt;&gt;&unknown;", 0}, "<>&unknown;"},
        {{"no references", '"'}, "no references"},
    };
    for (const auto& [Written, Decoded] : cases)
        EXPECT_EQ(DecodeAttributeText(Written.first, Written.second), Decoded) << Written.first;
}
