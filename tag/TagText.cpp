#include "tag/TagText.h"

#include "text/HenkanFnc.h"

#include <cstddef>
#include <locale>
#include <stdexcept>

namespace verandel {

const std::array<const char*, 2> CopyrightFlags = {"no", "yes"};
const std::array<const char*, 2> DispositionKinds = {"devdl1", "devdl2"};
const std::array<const char*, 2> PictureFlags = {"", "b"};
const std::array<const char*, 3> VoiceCodes = {"q", "m", "n"};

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
    std::string R;
    R.reserve(S.size());
    const std::size_t N = S.size();
    for (std::size_t I = 0; I < N;) {
        const auto C = static_cast<unsigned char>(S[I]);
        if (IsLeadByte(C) && I + 1 < N) {
            const auto T = static_cast<unsigned char>(S[I + 1]);
            if ((T >= 0x40 && T <= 0x7E) || (T >= 0x80 && T <= 0xFC)) {
                R.append(S, I, 2);
                I += 2;
                continue;
            }
        }
        OnSingle(R, C);
        ++I;
    }
    return R;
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
    return EscapeByCharacter(Link, [](std::string& R, unsigned char C) {
        if (NeedsPercent(C)) {
            static const char Hex[] = "0123456789ABCDEF";
            R.push_back('%');
            R.push_back(Hex[C >> 4]);
            R.push_back(Hex[C & 0x0F]);
        } else {
            R.push_back(static_cast<char>(C));
        }
    });
}

std::string PlainNumber(std::int64_t Value)
{
    const bool Negative = Value < 0;
    // Unsigned, so that the most negative value has a magnitude.
    std::uint64_t Magnitude = Negative ? 0 - static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value);
    char Buffer[24];
    std::size_t Pos = sizeof Buffer;
    do {
        Buffer[--Pos] = static_cast<char>('0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (Negative)
        Buffer[--Pos] = '-';
    return std::string(Buffer + Pos, sizeof Buffer - Pos);
}

std::string GroupedNumber(std::int64_t Value, char Separator)
{
    const std::string Plain = PlainNumber(Value);
    const std::size_t Sign = Value < 0 ? 1 : 0;
    const std::size_t Digits = Plain.size() - Sign;
    std::string R = Plain.substr(0, Sign);
    for (std::size_t I = 0; I < Digits; ++I) {
        if (I != 0 && (Digits - I) % 3 == 0)
            R.push_back(Separator);
        R.push_back(Plain[Sign + I]);
    }
    return R;
}

char ThousandSeparatorOf(const std::locale& Locale)
{
    if (!std::has_facet<std::numpunct<char>>(Locale))
        return ',';
    const char C = std::use_facet<std::numpunct<char>>(Locale).thousands_sep();
    const auto U = static_cast<unsigned char>(C);
    return U >= 0x20 && U < 0x7F ? C : ',';
}

char LocaleThousandSeparator()
{
    try {
        return ThousandSeparatorOf(std::locale(""));
    } catch (const std::runtime_error&) {
        return ',';
    }
}

std::string ComposeTagText(const TTagRequest& Request, char ThousandSeparator)
{
    const std::string Values[] = {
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
    std::string R;
    R.reserve(TagTemplate.size() + Values[0].size() + Values[2].size() + Values[4].size() + 32);
    std::size_t Next = 0;
    for (std::size_t I = 0; I < TagTemplate.size(); ++I) {
        if (TagTemplate[I] != '%') {
            R.push_back(TagTemplate[I]);
            continue;
        }
        // Placeholders are "%s", "%d" and "%.n", filled in order.
        R += Values[Next++];
        I += TagTemplate[I + 1] == '.' ? 2 : 1;
    }
    return R;
}

std::string ComposeTagText(const TTagRequest& Request)
{
    return ComposeTagText(Request, LocaleThousandSeparator());
}

} // namespace verandel
