#pragma once
#include <cstdint>
#include <locale>
#include <string>

namespace verandel {

enum TMakeMode { mmCopy, mmDirect };

// The inputs of one tag; strings are CP932 bytes.
struct TTagRequest {
    TMakeMode Mode;
    std::string Link;
    int DataKind;  // 0 download, 1 short streaming
    std::string Standby;
    std::string Title;
    std::int32_t Size;
    bool NoPicture;
    int Voice;     // 0 QCELP, 1 MP3, 2 none
};

extern const char* const CopyrightFlags[2];
extern const char* const DispositionKinds[2];
extern const char* const PictureFlags[2];
extern const char* const VoiceCodes[3];
extern const std::string TagTemplate;

// The thousands separator of a locale: one printable ASCII byte, else ','.
char ThousandSeparatorOf(const std::locale& Locale);
// The same for the user's locale, ',' when it cannot be opened.
char LocaleThousandSeparator();

std::string ComposeTagText(const TTagRequest& Request, char ThousandSeparator);
// Uses the user's locale's thousands separator, ',' when it gives none.
std::string ComposeTagText(const TTagRequest& Request);

} // namespace verandel
