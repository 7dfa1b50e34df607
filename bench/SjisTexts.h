#pragma once
// Shift-JIS texts for the width conversion benchmarks, the same for every run. They leave out
// what nkf widens otherwise (a sound mark after no kana, ｳ with ﾞ), so that its output can be
// compared with ours byte for byte.
#include <cstddef>
#include <random>
#include <string>

namespace verandel::bench {

// Lines of file-name-like pieces: ASCII, half-width katakana with and without marks,
// half-width punctuation and double-byte text; about half the bytes are half-width.
inline std::string KanaHeavyText(std::size_t Size)
{
    static const char* const Pieces[] = {
        "movie_01.amc ",
        "\xC3\xDE\xB0\xC0",
        "\xCA\xDF\xBF\xBA\xDD",
        "\xB6\xDE\xB7\xDE\xB8\xDE",
        "\xA2\xB1\xA3\xA4\xA1",
        "\x82\xA0\x82\xA2\x82\xA4",
        "\x95\x5C\x8E\xA6\x93\xAE\x89\xE6",
        "\xDC\xA6\xDD",
        "2024-05-01 ",
        "\x83\x5C\x83\x74\x83\x67",
        "\xCA\xDE\xCB\xDF\xCE\xDF",
        "\xBB\xDD\xCC\xDF\xD9",
        "\xA5",
        "\r\n",
    };
    std::mt19937 Random(1);
    std::string Text;
    Text.reserve(Size + 16);
    while (Text.size() < Size)
        Text += Pieces[Random() % (sizeof Pieces / sizeof Pieces[0])];
    return Text;
}

// Japanese prose as a Shift-JIS document holds it: lines of about 70 bytes, ended by CR LF, of
// double-byte words and punctuation (7 words in 10), ASCII words, numbers and addresses
// (2 in 10) and half-width katakana words (1 in 10).
inline std::string MixedText(std::size_t Size)
{
    static const char* const Wide[] = {
        "\x8D\xA1\x93\xFA\x82\xCD",
        "\x93\xAE\x89\xE6\x82\xF0",
        "\x95\xDB\x91\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD",
        "\x81\x42",
        "\x81\x41",
        "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC",
        "\x96\xBC\x91\x4F\x82\xF0",
        "\x95\xCF\x8A\xB7\x82\xB5\x82\xC4",
        "\x90\xDD\x92\xE8\x82\xCD",
        "\x82\xC9\x82\xC2\x82\xA2\x82\xC4",
        "\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2",
        "\x95\x5C\x8E\xA6\x82\xB3\x82\xEA\x82\xDC\x82\xB7",
        "\x83\x5C\x83\x74\x83\x67\x82\xCC",
        "\x97\x5C\x92\xE8\x82\xC5\x82\xB7",
        "\x83\x66\x81\x5B\x83\x5E\x82\xF0",
        "\x81\x69",
        "\x81\x6A",
        "\x81\x75",
        "\x81\x76",
        "\x82\xAA",
        "\x82\xC9",
        "\x82\xC6",
        "\x90\x56\x82\xB5\x82\xA2",
        "\x89\xE6\x96\xCA\x82\xC5",
        "\x83\x79\x81\x5B\x83\x57",
        "\x8C\x67\x91\xD1\x93\x64\x98\x62",
        "\x83\x5F\x83\x45\x83\x93\x83\x8D\x81\x5B\x83\x68",
        "\x82\xC5\x82\xAB\x82\xDC\x82\xB7",
        "\x8F\xEA\x8D\x87",
        "\x91\x49\x91\xF0",
        "\x8E\x9F\x82\xCC",
        "\x8E\xE8\x8F\x87",
    };
    static const char* const Ascii[] = {
        "movie_01.amc", "http://example.org/", "2024-05-01", "Verandel", "1.04", "OK", "100MB", "Windows", "(c)",
        "12:30",
    };
    static const char* const Half[] = {
        "\xC3\xDE\xB0\xC0",     "\xCC\xA7\xB2\xD9", "\xB6\xDE\xB2\xC4\xDE", "\xCA\xDF\xBF\xBA\xDD",
        "\xBB\xB0\xCB\xDE\xBD", "\xD2\xD3",         "\xBA\xCB\xDF\xB0",     "\xCE\xDF\xB2\xDD\xC4",
    };
    std::mt19937 Random(2);
    std::string Text;
    Text.reserve(Size + 128);
    std::size_t LineStart = 0;
    while (Text.size() < Size) {
        const unsigned Pick = Random() % 10;
        if (Pick < 7) {
            Text += Wide[Random() % (sizeof Wide / sizeof Wide[0])];
        } else if (Pick < 9) {
            Text += Ascii[Random() % (sizeof Ascii / sizeof Ascii[0])];
            Text += ' ';
        } else {
            Text += Half[Random() % (sizeof Half / sizeof Half[0])];
        }
        if (Text.size() - LineStart >= 70) {
            Text += "\r\n";
            LineStart = Text.size();
        }
    }
    return Text;
}

} // namespace verandel::bench
