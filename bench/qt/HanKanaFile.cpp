// bench_hankana <input> <output>: widens the half-width katakana of a Shift-JIS file with
// HanKanaToZen, in pieces of about 1 MiB cut where HanKanaPieceEnd allows (after a line feed).
// bench_hankana --make kana|mixed <megabytes> <output>: writes a text to convert (SjisTexts.h).
#include "bench/SjisTexts.h"
#include "text/HenkanFnc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Fail(const char* What)
{
    std::perror(What);
    return 1;
}

int Make(const char* Kind, long Megabytes, const char* Path)
{
    const std::size_t Size = static_cast<std::size_t>(Megabytes) * 1000 * 1000;
    const std::string Text =
        std::strcmp(Kind, "mixed") == 0 ? verandel::bench::MixedText(Size) : verandel::bench::KanaHeavyText(Size);
    std::FILE* Out = std::fopen(Path, "wb");
    if (!Out || std::fwrite(Text.data(), 1, Text.size(), Out) != Text.size() || std::fclose(Out) != 0)
        return Fail(Path);
    return 0;
}

int Convert(const char* InPath, const char* OutPath)
{
    std::FILE* In = std::fopen(InPath, "rb");
    if (!In)
        return Fail(InPath);
    std::FILE* Out = std::fopen(OutPath, "wb");
    if (!Out)
        return Fail(OutPath);
    // Whole pieces go straight between our buffers and the files.
    std::setvbuf(In, nullptr, _IONBF, 0);
    std::setvbuf(Out, nullptr, _IONBF, 0);
    std::vector<char> Piece(1 << 20);
    std::vector<char> Wide(2 * Piece.size());
    std::size_t Held = 0;
    bool AtEnd = false;
    while (!AtEnd || Held > 0) {
        if (!AtEnd) {
            Held += std::fread(Piece.data() + Held, 1, Piece.size() - Held, In);
            if (std::ferror(In))
                return Fail(InPath);
            AtEnd = Held < Piece.size();
        }
        const std::size_t Len = AtEnd ? Held : verandel::HanKanaPieceEnd(Piece.data(), Held);
        if (Len == 0) { // nowhere to cut: read on
            Piece.resize(2 * Piece.size());
            continue;
        }
        if (Wide.size() < 2 * Len)
            Wide.resize(2 * Len);
        const char* End = verandel::HanKanaToZen(Piece.data(), Len, Wide.data());
        const auto Size = static_cast<std::size_t>(End - Wide.data());
        if (std::fwrite(Wide.data(), 1, Size, Out) != Size)
            return Fail(OutPath);
        Held -= Len;
        std::memmove(Piece.data(), Piece.data() + Len, Held);
    }
    std::fclose(In);
    if (std::fclose(Out) != 0)
        return Fail(OutPath);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0
        && (std::strcmp(argv[2], "kana") == 0 || std::strcmp(argv[2], "mixed") == 0))
        return Make(argv[2], std::atol(argv[3]), argv[4]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input> <output> | --make kana|mixed <megabytes> <output>\n", argv[0]);
        return 2;
    }
    return Convert(argv[1], argv[2]);
}
