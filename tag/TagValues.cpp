#include "tag/TagValues.h"

#include <limits>
#include <string>

namespace verandel {

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f';
}

char Lower(char C)
{
    return C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
}

// Lowered must already be in lower case, since only S is folded.
bool StartsWithLetters(std::string_view S, std::string_view Lowered)
{
    if (S.size() < Lowered.size())
        return false;
    for (std::size_t i = 0; i < Lowered.size(); ++i)
        if (Lower(S[i]) != Lowered[i])
            return false;
    return true;
}

std::size_t SkipSpaces(std::string_view S, std::size_t I)
{
    while (I < S.size() && IsSpace(S[I]))
        ++I;
    return I;
}

// The value of Digits (separators skipped); empty beyond 64 bits.
std::optional<std::int64_t> ValueOf(std::string_view Digits)
{
    std::int64_t v = 0;
    for (const char c : Digits) {
        if (!IsDigit(c))
            continue;
        // Tested before multiplying, so that v cannot overflow. With v at 922337203685477580 a 7
        // still fits and gives the largest 64-bit value, while an 8 is refused.
        if (v > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool IsSeparator(char C)
{
    return C == ',' || C == '.' || C == ' ' || C == '\'';
}

// A number at I: digits, or groups of three after a first group of one to three, all joined
// by the same separator. Its end, or I when none is there.
std::size_t NumberEnd(std::string_view S, std::size_t I, char& Separator)
{
    std::size_t j = I;
    while (j < S.size() && IsDigit(S[j]))
        ++j;
    if (j == I)
        return I;
    Separator = 0;
    // More than three digits cannot be a first group, so "1234,567" ends after the 4.
    if (j - I > 3)
        return j;
    // Takes a group only if exactly three digits follow the separator and it matches the one
    // before: "1,234,567" is read whole, "1,234.567" ends after the 4, and "1,2345" after the 1.
    while (j + 3 < S.size() && IsSeparator(S[j]) && (Separator == 0 || S[j] == Separator) && IsDigit(S[j + 1])
           && IsDigit(S[j + 2]) && IsDigit(S[j + 3]) && (j + 4 == S.size() || !IsDigit(S[j + 4]))) {
        Separator = S[j];
        j += 4;
    }
    return j;
}

} // namespace

std::optional<TNumberSpan> FindPlainSize(std::string_view Value)
{
    const std::size_t begin = SkipSpaces(Value, 0);
    std::size_t end = begin;
    while (end < Value.size() && IsDigit(Value[end]))
        ++end;
    // Nothing but spaces may surround the digits: " 123456 " gives the span from 1 to 7. A number
    // beyond 64 bits still gives its span, but no value.
    if (end == begin || SkipSpaces(Value, end) != Value.size())
        return std::nullopt;
    return TNumberSpan{begin, end, ValueOf(Value.substr(begin, end - begin)), 0};
}

std::optional<TNumberSpan> FindStandbySize(std::string_view Standby)
{
    // The last pair of parentheses counts, so a title may have its own: "Clip (a) (1,234byte)"
    // gives 1234.
    const std::size_t close = Standby.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::size_t open = Standby.rfind('(', close);
    if (open == std::string_view::npos)
        return std::nullopt;
    // Cut only at its end, so positions in it are positions in Standby too.
    const std::string_view inside = Standby.substr(0, close);
    const std::size_t begin = SkipSpaces(inside, open + 1);
    char separator = 0;
    const std::size_t end = NumberEnd(inside, begin, separator);
    if (end == begin)
        return std::nullopt;
    std::size_t i = SkipSpaces(inside, end);
    if (!StartsWithLetters(inside.substr(i), "byte"))
        return std::nullopt;
    // Past "byte", with one "s" allowed, only spaces may come before the parenthesis.
    i += 4;
    if (i < inside.size() && Lower(inside[i]) == 's')
        ++i;
    if (SkipSpaces(inside, i) != inside.size())
        return std::nullopt;
    return TNumberSpan{begin, end, ValueOf(inside.substr(begin, end - begin)), separator};
}

std::optional<TDispositionCodes> ParseDisposition(std::string_view Value)
{
    const std::size_t begin = SkipSpaces(Value, 0);
    // A character must follow "devdl", or there would be no kind to read.
    if (!StartsWithLetters(Value.substr(begin), "devdl") || begin + 5 >= Value.size())
        return std::nullopt;
    const char kind = Value[begin + 5];
    if (kind != '1' && kind != '2')
        return std::nullopt;
    TDispositionCodes d;
    d.Kind = kind == '1' ? TDataKind::dkDownload : TDataKind::dkShortStream;
    d.CodesBegin = begin + 6;
    std::size_t end = Value.size();
    while (end > d.CodesBegin && IsSpace(Value[end - 1]))
        --end;
    d.CodesEnd = end;
    std::string_view codes = Value.substr(d.CodesBegin, end - d.CodesBegin);
    // From here on unfamiliar codes do not refuse the value: the kind and the span of the codes
    // are returned without Known being set.
    if (codes.empty() || codes.size() > 2)
        return d;
    // The last letter, that of the voice, decides the case for both.
    d.UpperCase = codes.back() >= 'A' && codes.back() <= 'Z';
    if (codes.size() == 2) {
        if (Lower(codes[0]) != 'b')
            return d;
        // Set before the voice is read, so it can be true although Known was not set, as for "bz".
        // "devdl1bq" gets both, with the voice vcQcelp and codes from 6 to 8.
        d.NoPicture = true;
    }
    switch (Lower(codes.back())) {
    case 'q':
        d.Voice = TVoice::vcQcelp;
        break;
    case 'm':
        d.Voice = TVoice::vcMp3;
        break;
    case 'n':
        d.Voice = TVoice::vcNone;
        break;
    default:
        return d;
    }
    d.Known = true;
    return d;
}

std::string DispositionCodes(bool NoPicture, TVoice Voice, bool Upper)
{
    std::string r = std::string(PictureFlags.at(NoPicture ? 1 : 0)) + VoiceCodes.at(static_cast<std::size_t>(Voice));
    // The shift works only for the letters a to z, which are all that the two tables hold.
    if (Upper)
        for (char& c : r)
            c = char(c - 'a' + 'A');
    return r;
}

std::optional<bool> ParseCopyright(std::string_view Value)
{
    const std::size_t begin = SkipSpaces(Value, 0);
    std::size_t end = Value.size();
    while (end > begin && IsSpace(Value[end - 1]))
        --end;
    const std::string_view word = Value.substr(begin, end - begin);
    // The length is compared as well, because StartsWithLetters alone would take "yesterday" for
    // "yes".
    if (word.size() == 3 && StartsWithLetters(word, "yes"))
        return true;
    if (word.size() == 2 && StartsWithLetters(word, "no"))
        return false;
    return std::nullopt;
}

std::string CopyrightFor(TDataKind Kind, bool Upper)
{
    std::string r = CopyrightFlags.at(static_cast<std::size_t>(Kind));
    if (Upper)
        for (char& c : r)
            c = char(c - 'a' + 'A');
    return r;
}

bool IsBlankText(std::string_view Text)
{
    // Compared as unsigned: where char is signed, the bytes of Japanese text would be negative and
    // count as blank.
    for (const char c : Text)
        if (static_cast<unsigned char>(c) > 0x20)
            return false;
    return true;
}

} // namespace verandel
