/*
 * Checks the text lines in which read requests and answers travel: one line per message,
 * tab-separated name=value fields, backslash escapes. The first two tests turn a message into a
 * line and parse it back, expecting an equal message. The parameterized tests feed malformed lines
 * to ParseRequest and ParseAnswer, which must refuse them whole instead of returning a partly
 * filled message.
 */
#include "reader/protocol/MovieReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace verandel;

namespace {

// Line is a std::string rather than a C string because one case holds a NUL byte.
struct TRefused {
    const char* Name;
    std::string Line;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TRefused. Failures then show the case's name.
void PrintTo(const TRefused& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

} // namespace

// Whatever a name or a word holds comes back the same: the separators and line ends are
// escaped, numbers keep all their bits.
TEST(MovieReaderLines, RequestsComeBackAsSent)
{
    TReadRequest request;
    request.Id = std::numeric_limits<std::uint64_t>::max();
    // Besides real separators, the path ends in a backslash followed by the letter t. These must
    // come back as two characters, not as a tab.
    request.Path = "/movies/a\tb\nc\rd\\e=f 動画\\t.amc";
    request.Size = std::numeric_limits<std::int64_t>::max();
    request.Device = std::numeric_limits<std::uint64_t>::max();
    // 9007199254740993 is the first whole number a double cannot hold; passing through one would
    // return it as ...992.
    request.Inode = (std::uint64_t(1) << 53) + 1;
    const std::string line = RequestLine(request);
    ASSERT_EQ(line.back(), '\n');
    // The first line end must be the last character, or a reader going line by line would split
    // the request.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(ParseRequest(line), request);
}

TEST(MovieReaderLines, AnswersComeBackAsSent)
{
    // Words not set here stay empty and must come back empty. Word finds them by track kind and
    // name, and gives "" for a name it does not know.
    TReadAnswer answer;
    answer.Id = 7;
    answer.Words[0] = "MPEG-4";
    answer.Words[2] = "Yes / Yes";
    answer.Words[ReaderFieldCount - 1] = "a\tb\\c\nd";
    EXPECT_EQ(ParseAnswer(AnswerLine(answer)), answer);
    EXPECT_EQ(ParseAnswer(AnswerLine(answer))->Word(TTrackKind::General, "IsTruncated"), "Yes / Yes");
    EXPECT_EQ(answer.Word(TTrackKind::Audio, "CodecID"), "a\tb\\c\nd");
    EXPECT_EQ(answer.Word(TTrackKind::Video, "Nothing"), "");
    for (const TReadFailure failure : {TReadFailure::Memory, TReadFailure::Time, TReadFailure::Changed,
                                       TReadFailure::Unopened, TReadFailure::Unread}) {
        const TReadAnswer failed{3, failure, {}};
        EXPECT_EQ(ParseAnswer(AnswerLine(failed)), failed);
    }
    // A failure sends no words.
    answer.Failure = TReadFailure::Time;
    // The words set above are dropped from the line, in keeping with ParseAnswer, which refuses a
    // failure that carries words.
    EXPECT_EQ(AnswerLine(answer), "id=7\tfailure=time\n");
}

class RefusedRequest : public testing::TestWithParam<TRefused> { };

TEST_P(RefusedRequest, IsNoRequest)
{
    EXPECT_FALSE(ParseRequest(GetParam().Line));
}

// After the first two, each line is the valid "id=1 size=2 device=3 inode=4 path=/a" with one
// thing wrong. The number beyond 64 bits is 2^64, one more than the largest that fits. The NUL is
// appended as a character because a literal converted to a string would end there.
INSTANTIATE_TEST_SUITE_P(
    MovieReaderLines, RefusedRequest,
    testing::Values(TRefused{"empty", ""}, TRefused{"ready", "ready\n"},
                    TRefused{"no path", "id=1\tsize=2\tdevice=3\tinode=4\n"},
                    TRefused{"empty path", "id=1\tsize=2\tdevice=3\tinode=4\tpath=\n"},
                    TRefused{"NUL in the path", std::string("id=1\tsize=2\tdevice=3\tinode=4\tpath=/a") + '\0' + "b\n"},
                    TRefused{"a field more", "id=1\tsize=2\tdevice=3\tinode=4\tpath=/a\tmore=1\n"},
                    TRefused{"a field twice", "id=1\tsize=2\tdevice=3\tinode=4\tpath=/a\tpath=/b\n"},
                    TRefused{"negative size", "id=1\tsize=-2\tdevice=3\tinode=4\tpath=/a\n"},
                    TRefused{"signed number", "id=+1\tsize=2\tdevice=3\tinode=4\tpath=/a\n"},
                    TRefused{"not a number", "id=1\tsize=2x\tdevice=3\tinode=4\tpath=/a\n"},
                    TRefused{"beyond 64 bits", "id=1\tsize=2\tdevice=18446744073709551616\tinode=4\tpath=/a\n"},
                    TRefused{"unknown escape", "id=1\tsize=2\tdevice=3\tinode=4\tpath=/a\\x\n"},
                    TRefused{"escape cut off", "id=1\tsize=2\tdevice=3\tinode=4\tpath=/a\\\n"},
                    TRefused{"raw CR", "id=1\tsize=2\tdevice=3\tinode=4\tpath=/a\rb\n"},
                    TRefused{"a field without a name", "id=1\tsize=2\tdevice=3\tinode=4\tpath=/a\t=b\n"},
                    TRefused{"a field without a value", "id=1\tsize=2\tdevice=3\tinode=4\tpath\n"}));

class RefusedAnswer : public testing::TestWithParam<TRefused> { };

TEST_P(RefusedAnswer, IsNoAnswer)
{
    EXPECT_FALSE(ParseAnswer(GetParam().Line));
}

// Names are checked together with their track kind: Format_Profile is refused under Video. A
// repeated word is refused too, so neither value silently wins.
INSTANTIATE_TEST_SUITE_P(
    MovieReaderLines, RefusedAnswer,
    testing::Values(TRefused{"empty", "\n"}, TRefused{"ready", "ready\n"}, TRefused{"no id", "General.Format=MPEG-4\n"},
                    TRefused{"unknown field", "id=1\tGeneral.Nothing=1\n"},
                    TRefused{"a field of another kind", "id=1\tVideo.Format_Profile=Layer 3\n"},
                    TRefused{"unknown failure", "id=1\tfailure=tired\n"},
                    TRefused{"no failure named", "id=1\tfailure=\n"},
                    TRefused{"a failure with words", "id=1\tfailure=time\tGeneral.Format=MPEG-4\n"},
                    TRefused{"a word twice", "id=1\tGeneral.Format=a\tGeneral.Format=b\n"},
                    TRefused{"bad escape", "id=1\tGeneral.Format=\\q\n"}));
