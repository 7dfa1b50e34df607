#include "tests/support/Cp932Chars.h"
#include "tests/support/FuzzCheck.h"
#include "tag/LinkPath.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace verandel;

// Input: one byte whose low bit picks the separator ('\' or '/'), then the page folder,
// a NUL, and the movie path (paths hold no NUL).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size < 1)
        return 0;
    const char Delimiter = (Data[0] & 1) ? '/' : '\\';
    const std::string Rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
    const std::size_t Nul = Rest.find('\0');
    const std::string PageDir = Rest.substr(0, Nul);
    const std::string MoviePath = Nul == std::string::npos ? std::string() : Rest.substr(Nul + 1);

    const std::string Link = RelativeLinkPath(PageDir, MoviePath, Delimiter);
    // Every separator of the movie's part becomes '/'.
    if (Delimiter == '\\')
        fuzz::ForEachChar(Link, [&](std::size_t I, std::size_t Len) { FUZZ_CHECK(!(Len == 1 && Link[I] == '\\')); });

    const std::string WithDelimiter = AppendPathDelimiter(PageDir, Delimiter);
    FUZZ_CHECK(WithDelimiter.compare(0, PageDir.size(), PageDir) == 0);
    FUZZ_CHECK(CountPathDelimiters(PageDir, Delimiter) >= 0);

    // A lead byte left alone at the end takes the appended separator as its trail byte;
    // paths converted from real names never end that way.
    bool LoneLeadAtEnd = false;
    fuzz::ForEachChar(PageDir, [&](std::size_t I, std::size_t Len) {
        LoneLeadAtEnd = Len == 1 && IsLeadByte(static_cast<unsigned char>(PageDir[I]));
    });
    if (!LoneLeadAtEnd) {
        FUZZ_CHECK(AppendPathDelimiter(WithDelimiter, Delimiter) == WithDelimiter);
        // A movie inside the page folder: its path below the folder, separators as '/'.
        std::string Below;
        fuzz::ForEachChar(MoviePath, [&](std::size_t I, std::size_t Len) {
            if (Len == 1 && MoviePath[I] == Delimiter)
                Below.push_back('/');
            else
                Below.append(MoviePath, I, Len);
        });
        FUZZ_CHECK(RelativeLinkPath(PageDir, WithDelimiter + MoviePath, Delimiter) == Below);
    }
    (void)OnSameDrive(PageDir, MoviePath);
    return 0;
}
