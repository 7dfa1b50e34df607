#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <locale>
#include <string>

namespace verandel {

// The page a tag is made on: mmCopy copies the movie into the site, mmDirect links it where it lies.
enum TMakeMode { mmCopy, mmDirect };

enum class TDataKind : std::uint8_t { dkDownload, dkShortStream };
enum class TVoice : std::uint8_t { vcQcelp, vcMp3, vcNone };

// A short stream may not be larger than this many bytes.
inline constexpr std::int32_t ShortStreamLimit = 140000;
// The largest size a tag can state: the size is a signed 32-bit number.
inline constexpr std::int64_t MaxTagSize = INT32_MAX;

// The inputs of one tag; strings are CP932 bytes.
struct TTagRequest {
    TMakeMode Mode;
    std::string Link;
    TDataKind DataKind;
    std::string Standby;
    std::string Title;
    std::int32_t Size;
    bool NoPicture;
    TVoice Voice;
};

// Indexed by the enumerations above (an out-of-range index throws).
extern const std::array<const char*, 2> CopyrightFlags;
extern const std::array<const char*, 2> DispositionKinds;
extern const std::array<const char*, 2> PictureFlags;
extern const std::array<const char*, 3> VoiceCodes;
extern const std::string TagTemplate;

// The thousands separator of a locale: one printable ASCII byte, else ','.
char ThousandSeparatorOf(const std::locale& Locale);
// The same for the user's locale, ',' when it cannot be opened.
char LocaleThousandSeparator();

// The link as the tag's unquoted data attribute carries it: each byte an HTML parser or a browser
// would read otherwise (blanks, quotes, "<", ">", "=", "`", "#", "?", "%", "&", "\", control
// characters) as %XX; double-byte characters pass whole.
std::string EscapeLink(const std::string& Link);

// A size as the tag writes it: plain in the size parameter ("123456"), grouped in threes in
// the standby text ("123,456" with ',' as Separator).
std::string PlainNumber(std::int64_t Value);
std::string GroupedNumber(std::int64_t Value, char Separator);

std::string ComposeTagText(const TTagRequest& Request, char ThousandSeparator);
// Uses the user's locale's thousands separator, ',' when it gives none.
std::string ComposeTagText(const TTagRequest& Request);

} // namespace verandel
