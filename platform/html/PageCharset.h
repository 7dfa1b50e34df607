#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace verandel {

// The encodings pages are read in.
enum class TCharset { csUtf8, csShiftJis, csEucJp };

// The charset a label names, as browsers know the labels of these three (letter case and
// blanks around it do not count), and "cp932"; nullopt for any other label.
std::optional<TCharset> CharsetOfLabel(std::string_view Label);
// The charset's usual name: "UTF-8", "Shift_JIS", "EUC-JP".
const char* CharsetName(TCharset Charset);

// A byte order mark at the page's start: UTF-8's, or UTF-16's (either order), which no page
// of ours is read in.
enum class TByteOrderMark { bomNone, bomUtf8, bomUtf16 };
TByteOrderMark ByteOrderMarkOf(std::string_view Page);

// The label in a meta element's content ("text/html; charset=Shift_JIS"), found as browsers
// find it; nullopt when it names none.
std::optional<std::string> CharsetInContent(std::string_view Content);

// The declaration a page makes: a meta element's label and where the element starts.
struct TDeclaredCharset {
    std::string Label;
    std::size_t Offset = 0;
};

// How a page is read: from its byte order mark, else its declaration, else Default. Charset
// is empty when the page is in an encoding not read here (Label names it).
struct TPageCharset {
    enum TFrom { cfMark, cfDeclared, cfDefault };
    std::optional<TCharset> Charset;
    TFrom From = cfDefault;
    std::string Label;
    std::size_t Offset = 0; // of the declaration
};
TPageCharset ChoosePageCharset(std::string_view Page, const std::optional<TDeclaredCharset>& Declared,
                               TCharset Default);

// EUC-JP bytes as CP932 bytes: JIS X 0208 and half-width katakana map one to one; a character
// of JIS X 0212, which CP932 lacks, and a broken sequence become "?".
std::string EucJpToCp932(std::string_view Bytes);

} // namespace verandel
