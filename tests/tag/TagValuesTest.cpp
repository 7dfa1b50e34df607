/*
 * Runs the tag value parsers over tables of literal inputs and checks what they read as well as
 * where they read it. A row holds the expected piece of text, not offsets, so a test cuts its
 * input with the returned begin and end and compares the pieces. Inputs that must not parse sit in
 * the same tables, marked by a null or false field, and their remaining columns are placeholders
 * that are not compared.
 */
#include "tag/TagValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace verandel;

TEST(TagValues, StandbySize)
{
    struct TCase {
        const char* Standby;
        const char* Number; // as written; null when none is found
        // -1 stands for a number that is found but has no value: the twenty nines exceed the int64
        // limit of 9223372036854775807.
        std::int64_t Value;
        // 0 when the digits are not grouped.
        char Separator;
    };
    // Groups after the first have three digits and share one separator, so 12,34 and 1,234.567
    // give nothing. Text after the closing parenthesis is allowed, as in the row ending in "more",
    // but a second pair of parentheses after it hides the size.
    const std::vector<TCase> cases = {
        {"Sample movie (123,456byte)", "123,456", 123456, ','},
        {" (0byte)", "0", 0, 0},
        {"(999byte)", "999", 999, 0},
        {"clip (1.234.567byte)", "1.234.567", 1234567, '.'},
        {"clip ( 12 345 Bytes )", "12 345", 12345, ' '},
        {"clip (1'000byte)", "1'000", 1000, '\''},
        {"(old) clip (4,096BYTE)", "4,096", 4096, ','},
        {"\x83\x5C\x83\x74\x83\x67 (20,104byte)", "20,104", 20104, ','},
        {"clip (1234567byte)", "1234567", 1234567, 0},
        {"clip (99999999999999999999byte)", "99999999999999999999", -1, 0},
        {"clip (12,34byte)", nullptr, 0, 0},
        {"clip (1,234.567byte)", nullptr, 0, 0},
        {"clip (1234,567byte)", nullptr, 0, 0},
        {"clip (123,456 KB)", nullptr, 0, 0},
        {"clip (123,456byte) more", "123,456", 123456, ','},
        {"clip (123,456byte) (new)", nullptr, 0, 0},
        {"clip 123,456byte)", nullptr, 0, 0},
        {"clip", nullptr, 0, 0},
    };
    for (const TCase& c : cases) {
        const std::string standby = c.Standby;
        const auto found = FindStandbySize(standby);
        if (!c.Number) {
            EXPECT_FALSE(found) << c.Standby;
            continue;
        }
        // Ends the test on a missing result, since the lines below dereference it.
        ASSERT_TRUE(found) << c.Standby;
        EXPECT_EQ(standby.substr(found->Begin, found->End - found->Begin), c.Number);
        EXPECT_EQ(found->Value.value_or(-1), c.Value) << c.Standby;
        EXPECT_EQ(found->Separator, c.Separator) << c.Standby;
    }
}

TEST(TagValues, PlainSize)
{
    ASSERT_TRUE(FindPlainSize(" 20104 "));
    EXPECT_EQ(FindPlainSize(" 20104 ")->Begin, 1u);
    // End is one past the last digit: the blank is byte 0 and the five digits are bytes 1 to 5.
    EXPECT_EQ(FindPlainSize(" 20104 ")->End, 6u);
    EXPECT_EQ(FindPlainSize("0")->Value, 0);
    for (const char* bad : {"", " ", "20,104", "-1", "12a", "1 2", "+5"})
        EXPECT_FALSE(FindPlainSize(bad)) << bad;
}

TEST(TagValues, Disposition)
{
    struct TCase {
        const char* Value;
        bool Parsed;
        TDataKind Kind;
        // False when the prefix and digit are read but the letters are no known combination, as in
        // devdl2x, which still gives its kind.
        bool Known;
        bool NoPicture;
        TVoice Voice;
        // Follows the code letters, not the prefix: DevDl1m is expected to give false.
        bool Upper;
        const char* Codes;
    };
    const std::vector<TCase> cases = {
        {"devdl1q", true, TDataKind::dkDownload, true, false, TVoice::vcQcelp, false, "q"},
        {"devdl2bm", true, TDataKind::dkShortStream, true, true, TVoice::vcMp3, false, "bm"},
        {" DEVDL1BN ", true, TDataKind::dkDownload, true, true, TVoice::vcNone, true, "BN"},
        {"DevDl1m", true, TDataKind::dkDownload, true, false, TVoice::vcMp3, false, "m"},
        {"devdl1", true, TDataKind::dkDownload, false, false, TVoice::vcQcelp, false, ""},
        {"devdl2x", true, TDataKind::dkShortStream, false, false, TVoice::vcQcelp, false, "x"},
        {"devdl1bqq", true, TDataKind::dkDownload, false, false, TVoice::vcQcelp, false, "bqq"},
        {"devdl3q", false, TDataKind::dkDownload, false, false, TVoice::vcQcelp, false, ""},
        {"dl1q", false, TDataKind::dkDownload, false, false, TVoice::vcQcelp, false, ""},
        {"devdl", false, TDataKind::dkDownload, false, false, TVoice::vcQcelp, false, ""},
    };
    for (const TCase& c : cases) {
        const std::string value = c.Value;
        const auto d = ParseDisposition(value);
        ASSERT_EQ(bool(d), c.Parsed) << c.Value;
        if (!d)
            continue;
        EXPECT_EQ(d->Kind, c.Kind) << c.Value;
        EXPECT_EQ(d->Known, c.Known) << c.Value;
        EXPECT_EQ(value.substr(d->CodesBegin, d->CodesEnd - d->CodesBegin), c.Codes) << c.Value;
        if (c.Known) {
            EXPECT_EQ(d->NoPicture, c.NoPicture) << c.Value;
            EXPECT_EQ(d->Voice, c.Voice) << c.Value;
            EXPECT_EQ(d->UpperCase, c.Upper) << c.Value;
        }
    }
    EXPECT_EQ(DispositionCodes(true, TVoice::vcQcelp, false), "bq");
    EXPECT_EQ(DispositionCodes(false, TVoice::vcNone, true), "N");
}

TEST(TagValues, CopyrightAndBlank)
{
    // Comparing an optional with false holds when it contains false, so an empty result would fail
    // here.
    EXPECT_EQ(ParseCopyright("no"), false);
    EXPECT_EQ(ParseCopyright(" YES "), true);
    EXPECT_EQ(ParseCopyright("nope"), std::nullopt);
    EXPECT_EQ(ParseCopyright(""), std::nullopt);
    EXPECT_EQ(CopyrightFor(TDataKind::dkShortStream, false), "yes");
    EXPECT_EQ(CopyrightFor(TDataKind::dkDownload, true), "NO");
    EXPECT_TRUE(IsBlankText(" \t\r\n"));
    EXPECT_TRUE(IsBlankText(""));
    EXPECT_FALSE(IsBlankText("\x81\x40")); // the full-width blank is text
}
