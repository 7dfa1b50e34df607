/*
 * Composes the HTML object tag of a movie by filling the placeholders of TagTemplate from a
 * request. ComposeTagText first makes all the values, escaping the link and the texts and writing
 * the size both plain and grouped, and then copies the template, putting the next value at each
 * "%". Escaping goes by CP932 characters, so that the second byte of a double-byte character is
 * not mistaken for an ASCII one.
 */
#include "tag/TagText.h"

#include "text/HenkanFnc.h"

#include <cstddef>
#include <locale>
#include <stdexcept>

namespace verandel {

// This table and DispositionKinds are both indexed by TDataKind: a download gives "no" and
// "devdl1", a short stream "yes" and "devdl2".
const std::array<const char*, 2> CopyrightFlags = {"no", "yes"};
const std::array<const char*, 2> DispositionKinds = {"devdl1", "devdl2"};
const std::array<const char*, 2> PictureFlags = {"", "b"};
const std::array<const char*, 3> VoiceCodes = {"q", "m", "n"};

// Each "%" here takes one entry of the values in ComposeTagText, nine in all and in the same
// order. A placeholder added or moved needs the same change there.
const std::string TagTemplate = "<object data=%s type=\"application/x-mpeg\" copyright=\"%s\" \r\n"
                                "    standby=\"%s (%.nbyte)\">\r\n"
                                "\x81\x40<param name=\"title\" value=\"%s\" valuetype=\"data\" />\r\n"
                                "\x81\x40<param name=\"size\" value=\"%d\" valuetype=\"data\" />\r\n"
                                "\x81\x40<param name=\"disposition\" value=\"%s%s%s\" valuetype=\"data\" />\r\n"
                                "</object>\r\n"
                                "\r\n";

namespace {

// Walks S character by character; a lead byte only pairs with a byte that can follow it,
// so a stray lead byte cannot hide a quote from the escaping.
template <typename Single>
std::string EscapeByCharacter(const std::string& S, Single OnSingle)
{
    std::string r;
    r.reserve(S.size());
    const std::size_t n = S.size();
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<unsigned char>(S[i]);
        if (IsLeadByte(c) && i + 1 < n) {
            const auto t = static_cast<unsigned char>(S[i + 1]);
            // The ranges of a CP932 trail byte. They take in 0x5C, the value of "\", which
            // EscapeLink would otherwise write as "%5C" and so break the character.
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC)) {
                r.append(S, i, 2);
                i += 2;
                continue;
            }
        }
        OnSingle(r, c);
        ++i;
    }
    return r;
}

std::string EscapeAttribute(const std::string& S)
{
    return EscapeByCharacter(S, [](std::string& R, unsigned char C) {
        if (C == '"')
            R += "&quot;";
        else
            R.push_back(static_cast<char>(C));
    });
}

// An HTML parser reads "&lt" and the like as references in an unquoted value, and browsers read
// a "\" (left in a name on a system whose separator is "/") as a separator.
bool NeedsPercent(unsigned char C)
{
    // C is unsigned, so bytes from 0x80 up do not fall under this test and pass unchanged.
    if (C <= 0x20 || C == 0x7F)
        return true;
    switch (C) {
    case '"':
    case '\'':
    case '<':
    case '>':
    case '=':
    case '`':
    case '#':
    case '?':
    case '%':
    case '&':
    case '\\':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string EscapeLink(const std::string& Link)
{
    // "#" (0x23) becomes "%23", a digit for each half of the byte. "%" is escaped too, so the link
    // must come unescaped: "%20" would turn into "%2520".
    return EscapeByCharacter(Link, [](std::string& R, unsigned char C) {
        if (NeedsPercent(C)) {
            static const char hex[] = "0123456789ABCDEF";
            R.push_back('%');
            R.push_back(hex[C >> 4]);
            R.push_back(hex[C & 0x0F]);
        } else {
            R.push_back(static_cast<char>(C));
        }
    });
}

std::string PlainNumber(std::int64_t Value)
{
    const bool negative = Value < 0;
    // Unsigned, so that the most negative value has a magnitude.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
    // Filled from the back. The longest result is 19 digits and a sign, which fits in 24.
    char buffer[24];
    std::size_t pos = sizeof buffer;
    // Runs at least once, so that 0 gives "0".
    do {
        buffer[--pos] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        buffer[--pos] = '-';
    return std::string(buffer + pos, sizeof buffer - pos);
}

std::string GroupedNumber(std::int64_t Value, char Separator)
{
    const std::string plain = PlainNumber(Value);
    const std::size_t sign = Value < 0 ? 1 : 0;
    const std::size_t digits = plain.size() - sign;
    std::string r = plain.substr(0, sign);
    for (std::size_t i = 0; i < digits; ++i) {
        // A separator goes where a multiple of three digits is left: 1234567 gets one before the 2
        // and one before the 5. The sign is not counted, so -123456 gives "-123,456" and not
        // "-,123,456".
        if (i != 0 && (digits - i) % 3 == 0)
            r.push_back(Separator);
        r.push_back(plain[sign + i]);
    }
    return r;
}

char ThousandSeparatorOf(const std::locale& Locale)
{
    if (!std::has_facet<std::numpunct<char>>(Locale))
        return ',';
    const char c = std::use_facet<std::numpunct<char>>(Locale).thousands_sep();
    const auto u = static_cast<unsigned char>(c);
    // Some locales group with a byte outside ASCII, such as a no-break space, which in CP932 text
    // would read as something else.
    return u >= 0x20 && u < 0x7F ? c : ',';
}

char LocaleThousandSeparator()
{
    // std::locale("") throws when the environment names a locale the system does not have.
    try {
        return ThousandSeparatorOf(std::locale(""));
    } catch (const std::runtime_error&) {
        return ',';
    }
}

std::string ComposeTagText(const TTagRequest& Request, char ThousandSeparator)
{
    // In the order of the template's placeholders. An enumeration value outside its table makes
    // at() throw before any text is composed.
    const std::string values[] = {
        EscapeLink(Request.Link),
        CopyrightFlags.at(static_cast<std::size_t>(Request.DataKind)),
        EscapeAttribute(Request.Standby),
        GroupedNumber(Request.Size, ThousandSeparator),
        EscapeAttribute(Request.Title),
        PlainNumber(Request.Size),
        DispositionKinds.at(static_cast<std::size_t>(Request.DataKind)),
        PictureFlags.at(Request.NoPicture ? 1 : 0),
        VoiceCodes.at(static_cast<std::size_t>(Request.Voice)),
    };
    std::string r;
    r.reserve(TagTemplate.size() + values[0].size() + values[2].size() + values[4].size() + 32);
    std::size_t next = 0;
    for (std::size_t i = 0; i < TagTemplate.size(); ++i) {
        if (TagTemplate[i] != '%') {
            r.push_back(TagTemplate[i]);
            continue;
        }
        // Placeholders are "%s", "%d" and "%.n", filled in order.
        r += values[next++];
        // Moves to the placeholder's last character, and the loop steps past it. After "%.n" the
        // template goes on with "byte", which gives "123,456byte".
        i += TagTemplate[i + 1] == '.' ? 2 : 1;
    }
    return r;
}

std::string ComposeTagText(const TTagRequest& Request)
{
    return ComposeTagText(Request, LocaleThousandSeparator());
}

} // namespace verandel
