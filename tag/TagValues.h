#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "tag/TagText.h"

namespace verandel {

// The values of a tag as a page holds them, read back for a check. Positions are byte offsets
// into the value given; values are CP932, EUC-JP or UTF-8 bytes, whose multi-byte characters
// hold none of the ASCII characters looked for here.

// A number in a value: where its digits (and separators) are, what it says. Value is empty
// when it is too large for 64 bits.
struct TNumberSpan {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::optional<std::int64_t> Value;
    char Separator = 0; // the thousands separator written, 0 when none
};

// The size parameter's value: digits alone, blanks around them allowed.
std::optional<TNumberSpan> FindPlainSize(std::string_view Value);

// The size in the standby text: the number before "byte" in its last parenthesis, grouped in
// threes or not, "(123,456byte)"; blanks and "bytes" and any letter case allowed.
std::optional<TNumberSpan> FindStandbySize(std::string_view Standby);

// A disposition value, "devdl1bq": the kind always; the codes after it where they are one of
// the tag's (Codes* then enclose them; CodesBegin = CodesEnd where none are written).
struct TDispositionCodes {
    TDataKind Kind = TDataKind::dkDownload;
    std::size_t CodesBegin = 0;
    std::size_t CodesEnd = 0;
    bool Known = false; // the codes are a picture flag and a sound code of the tag
    bool NoPicture = false;
    TVoice Voice = TVoice::vcQcelp;
    bool UpperCase = false; // the codes are written in capitals
};
// Empty when the value does not begin with devdl1 or devdl2 (after blanks, any letter case).
std::optional<TDispositionCodes> ParseDisposition(std::string_view Value);
// The codes for a movie, in capitals where Upper: "bq", "m".
std::string DispositionCodes(bool NoPicture, TVoice Voice, bool Upper);

// A copyright value: yes or no in any letter case, blanks around it allowed.
std::optional<bool> ParseCopyright(std::string_view Value);
// The copyright value a kind goes with; in capitals where Upper.
std::string CopyrightFor(TDataKind Kind, bool Upper);

// Whether a text is blank as the window's rules see it: nothing left once bytes of 0x20 and
// below are taken away.
bool IsBlankText(std::string_view Text);

} // namespace verandel
