/*
 * Settles which encoding a page's bytes are read in, and converts EUC-JP bytes to CP932.
 * ChoosePageCharset looks at the byte order mark first, then at a declaration the caller has
 * already found, and resolves its label through CharsetOfLabel. CharsetInContent extracts such a
 * label from a meta element's content and leaves it unresolved. The functions share only the
 * constant label table, so they can be called in any order.
 */
#include "platform/html/PageCharset.h"

#include <algorithm>
#include <array>

namespace verandel {

namespace {

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\f' || C == '\r';
}

// Done by hand for ASCII only, so the locale plays no part and bytes above 0x7F stay as they are.
char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

std::string_view Trimmed(std::string_view S)
{
    while (!S.empty() && IsBlank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && IsBlank(S.back()))
        S.remove_suffix(1);
    return S;
}

std::string Lowered(std::string_view S)
{
    std::string r(S);
    std::transform(r.begin(), r.end(), r.begin(), Lower);
    return r;
}

struct TLabel {
    const char* Name;
    TCharset Charset;
};

// The labels of the encoding standard for these three; "cp932" as Windows names Shift_JIS.
constexpr std::array<TLabel, 18> Labels = {{
    {"unicode-1-1-utf-8", TCharset::csUtf8},
    {"unicode11utf8", TCharset::csUtf8},
    {"unicode20utf8", TCharset::csUtf8},
    {"utf-8", TCharset::csUtf8},
    {"utf8", TCharset::csUtf8},
    {"x-unicode20utf8", TCharset::csUtf8},
    {"csshiftjis", TCharset::csShiftJis},
    {"ms932", TCharset::csShiftJis},
    {"ms_kanji", TCharset::csShiftJis},
    {"shift-jis", TCharset::csShiftJis},
    {"shift_jis", TCharset::csShiftJis},
    {"sjis", TCharset::csShiftJis},
    {"windows-31j", TCharset::csShiftJis},
    {"x-sjis", TCharset::csShiftJis},
    {"cp932", TCharset::csShiftJis},
    {"cseucpkdfmtjapanese", TCharset::csEucJp},
    {"euc-jp", TCharset::csEucJp},
    {"x-euc-jp", TCharset::csEucJp},
}};

} // namespace

std::optional<TCharset> CharsetOfLabel(std::string_view Label)
{
    const std::string name = Lowered(Trimmed(Label));
    for (const TLabel& l : Labels)
        if (name == l.Name)
            return l.Charset;
    return std::nullopt;
}

const char* CharsetName(TCharset Charset)
{
    switch (Charset) {
    case TCharset::csUtf8:
        return "UTF-8";
    case TCharset::csShiftJis:
        return "Shift_JIS";
    case TCharset::csEucJp:
        break;
    }
    return "EUC-JP";
}

// substr stops at the page's end, so a page shorter than a mark simply does not match it.
TByteOrderMark ByteOrderMarkOf(std::string_view Page)
{
    if (Page.substr(0, 3) == "\xEF\xBB\xBF")
        return TByteOrderMark::bomUtf8;
    if (Page.substr(0, 2) == "\xFE\xFF" || Page.substr(0, 2) == "\xFF\xFE")
        return TByteOrderMark::bomUtf16;
    return TByteOrderMark::bomNone;
}

// In "text/html; charset=Shift_JIS" the word is found at 11, "=" at 18, and the label runs from 19
// to 28. The search uses the lowered copy, which has the same length, while the label is cut from
// Content and keeps its letter case.
std::optional<std::string> CharsetInContent(std::string_view Content)
{
    // Each "charset" in turn, until one is followed by "=" after blanks.
    const std::string lower = Lowered(Content);
    std::size_t at = 0;
    for (;;) {
        at = lower.find("charset", at);
        if (at == std::string::npos)
            return std::nullopt;
        // When no "=" follows, the next search goes on from behind this word.
        at += 7;
        while (at < Content.size() && IsBlank(Content[at]))
            ++at;
        if (at < Content.size() && Content[at] == '=')
            break;
    }
    ++at;
    while (at < Content.size() && IsBlank(Content[at]))
        ++at;
    if (at == Content.size())
        return std::nullopt;
    // The closing quote must be of the same kind; without it there is no label, not a partial one.
    if (Content[at] == '"' || Content[at] == '\'') {
        const std::size_t end = Content.find(Content[at], at + 1);
        if (end == std::string_view::npos)
            return std::nullopt;
        return std::string(Content.substr(at + 1, end - at - 1));
    }
    // A value that starts with a semicolon gives an empty label here, not nullopt.
    std::size_t end = at;
    while (end < Content.size() && !IsBlank(Content[end]) && Content[end] != ';')
        ++end;
    return std::string(Content.substr(at, end - at));
}

TPageCharset ChoosePageCharset(std::string_view Page, const std::optional<TDeclaredCharset>& Declared, TCharset Default)
{
    TPageCharset r;
    switch (ByteOrderMarkOf(Page)) {
    case TByteOrderMark::bomUtf8:
        r.Charset = TCharset::csUtf8;
        r.From = TPageCharset::cfMark;
        return r;
    case TByteOrderMark::bomUtf16:
        // Charset stays empty, which tells the caller that the page is not read; Default is not
        // used.
        r.From = TPageCharset::cfMark;
        r.Label = "UTF-16";
        return r;
    case TByteOrderMark::bomNone:
        break;
    }
    if (!Declared) {
        r.Charset = Default;
        return r;
    }
    // From here on Default plays no part: an unknown label leaves Charset empty, with the label
    // kept as written apart from the blanks around it.
    r.From = TPageCharset::cfDeclared;
    r.Label = std::string(Trimmed(Declared->Label));
    r.Offset = Declared->Offset;
    // A page without a byte order mark cannot be UTF-16, whatever it says: browsers then read
    // UTF-8.
    const std::string name = Lowered(r.Label);
    if (name == "utf-16" || name == "utf-16le" || name == "utf-16be")
        r.Charset = TCharset::csUtf8;
    else
        r.Charset = CharsetOfLabel(name);
    return r;
}

std::string EucJpToCp932(std::string_view Bytes)
{
    std::string r;
    // No branch below writes more bytes than it reads, so this is enough.
    r.reserve(Bytes.size());
    const auto byte = [&](std::size_t I) { return static_cast<unsigned char>(Bytes[I]); };
    const auto inRange = [](unsigned char C) { return C >= 0xA1 && C <= 0xFE; };
    for (std::size_t i = 0; i < Bytes.size();) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            r.push_back(char(c));
            ++i;
        } else if (c == 0x8E && i + 1 < Bytes.size() && byte(i + 1) >= 0xA1 && byte(i + 1) <= 0xDF) {
            // The second byte is already the CP932 code of the half-width katakana, so only the
            // 0x8E prefix is dropped.
            r.push_back(char(byte(i + 1)));
            i += 2;
        } else if (c == 0x8F && i + 2 < Bytes.size() && inRange(byte(i + 1)) && inRange(byte(i + 2))) {
            r.push_back('?');
            i += 3;
        } else if (inRange(c) && i + 1 < Bytes.size() && inRange(byte(i + 1))) {
            // Rows and cells of JIS X 0208, 1 to 94 each, as Shift_JIS lays them out.
            const unsigned row = c - 0xA0, cell = byte(i + 1) - 0xA0;
            // Two rows share a lead byte. Row 62 gives 0x9F and row 63 gives 0xE0, which steps
            // over the single-byte katakana. Bytes 0xC6 0xFC are row 38, cell 92, and become 0x93
            // 0xFA.
            const unsigned lead = row <= 62 ? (row + 1) / 2 + 0x80 : (row + 1) / 2 + 0xC0;
            unsigned trail;
            // Odd rows take the lower trail bytes from 0x40, where cell 64 gets 0x80 because 0x7F
            // is no trail byte; even rows start at 0x9F.
            if (row % 2 == 1)
                trail = cell + (cell <= 63 ? 0x3F : 0x40);
            else
                trail = cell + 0x9E;
            r.push_back(char(lead));
            r.push_back(char(trail));
            i += 2;
        } else {
            r.push_back('?');
            // Only one byte is skipped, so the next is examined afresh: 0xC6 followed by "A" gives
            // "?A".
            ++i;
        }
    }
    return r;
}

} // namespace verandel
