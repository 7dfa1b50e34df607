// bench_hankana <input> <output>: widens the half-width katakana of a Shift-JIS file.
// bench_hankana --make <megabytes> <output>: writes Shift-JIS text to convert, lines of
// ASCII, half-width katakana with and without marks, half-width punctuation and
// double-byte text. It leaves out what nkf widens otherwise (a lone mark, ｳ with ﾞ).
#include "text/HenkanFnc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

int Make(long Megabytes, const char* Path)
{
    static const char* const Pieces[] = {
        "movie_01.amc ", "\xC3\xDE\xB0\xC0", "\xCA\xDF\xBF\xBA\xDD", "\xB6\xDE\xB7\xDE\xB8\xDE",
        "\xA2\xB1\xA3\xA4\xA1", "\x82\xA0\x82\xA2\x82\xA4", "\x95\x5C\x8E\xA6\x93\xAE\x89\xE6",
        "\xDC\xA6\xDD", "2024-05-01 ", "\x83\x5C\x83\x74\x83\x67", "\xCA\xDE\xCB\xDF\xCE\xDF",
        "\xBB\xDD\xCC\xDF\xD9", "\xA5", "\r\n",
    };
    const std::size_t Size = static_cast<std::size_t>(Megabytes) * 1000 * 1000;
    std::mt19937 Random(1);
    std::string Text;
    Text.reserve(Size + 16);
    while (Text.size() < Size)
        Text += Pieces[Random() % (sizeof Pieces / sizeof Pieces[0])];
    std::FILE* Out = std::fopen(Path, "wb");
    if (!Out || std::fwrite(Text.data(), 1, Text.size(), Out) != Text.size() || std::fclose(Out) != 0) {
        std::perror(Path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return Make(std::atol(argv[2]), argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <input> <output> | --make <megabytes> <output>\n", argv[0]);
        return 2;
    }
    std::FILE* In = std::fopen(argv[1], "rb");
    if (!In) {
        std::perror(argv[1]);
        return 1;
    }
    std::fseek(In, 0, SEEK_END);
    const long Length = std::ftell(In);
    std::fseek(In, 0, SEEK_SET);
    std::string Text(static_cast<std::size_t>(Length > 0 ? Length : 0), '\0');
    Text.resize(std::fread(Text.data(), 1, Text.size(), In));
    std::fclose(In);

    const std::string Wide = verandel::HanKanaToZen(Text);
    std::FILE* Out = std::fopen(argv[2], "wb");
    if (!Out || std::fwrite(Wide.data(), 1, Wide.size(), Out) != Wide.size() || std::fclose(Out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
