#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace verandel {

// The movie reader is a process of its own, so that nothing a file holds can hang or exhaust
// the program: a line a movie each way, on its standard input and output. A line is fields
// name=value apart by tabs; a value writes backslash, tab, CR and LF as \\, \t, \r and \n.
// The program may send several requests before the first answer: each answer names its request.

enum class TTrackKind { General, Video, Audio };

// A field of the library's report, of the first track of its kind.
struct TReaderField {
    TTrackKind Kind;
    const char* Name; // the library's parameter: "Format", "Duration"
};

// The fields the reader reports, in the library's words.
inline constexpr TReaderField ReaderFields[] = {
    {TTrackKind::General, "Format"},   {TTrackKind::General, "CodecID"},    {TTrackKind::General, "IsTruncated"},
    {TTrackKind::General, "Duration"}, {TTrackKind::General, "VideoCount"}, {TTrackKind::General, "AudioCount"},
    {TTrackKind::Video, "Format"},     {TTrackKind::Video, "Width"},        {TTrackKind::Video, "Height"},
    {TTrackKind::Video, "FrameRate"},  {TTrackKind::Audio, "Format"},       {TTrackKind::Audio, "Format_Profile"},
    {TTrackKind::Audio, "CodecID"},
};
inline constexpr std::size_t ReaderFieldCount = std::size(ReaderFields);

// The file as the program measured it; the reader reads it only if it is still that file.
struct TReadRequest {
    std::uint64_t Id = 0;
    std::string Path; // the system's name of the file: its bytes on POSIX systems, UTF-8 on Windows
    std::int64_t Size = 0;
    std::uint64_t Device = 0; // 0 where the system gives no identity
    std::uint64_t Inode = 0;

    bool operator==(const TReadRequest&) const = default;
};

enum class TReadFailure {
    None,
    Memory, // the reader ran out of the memory it may use
    Time, // the reader ran out of the processor time a movie may take
    Changed, // no longer the regular file measured
    Unopened, // the file could not be opened
    Unread, // reading the file failed on the way
};

struct TReadAnswer {
    std::uint64_t Id = 0;
    TReadFailure Failure = TReadFailure::None;
    // The library's words, by ReaderFields; empty where it says nothing, and on a failure.
    std::array<std::string, ReaderFieldCount> Words;

    // The word of the field; empty for a field that is not among ReaderFields.
    std::string_view Word(TTrackKind Kind, std::string_view Name) const;
    bool operator==(const TReadAnswer&) const = default;
};

// Each line ends in LF; a line parsed may still hold it.
std::string RequestLine(const TReadRequest& Request);
std::optional<TReadRequest> ParseRequest(std::string_view Line);
std::string AnswerLine(const TReadAnswer& Answer);
// nullopt for anything but an answer: the reader is not to be trusted then.
std::optional<TReadAnswer> ParseAnswer(std::string_view Line);

// What the reader writes once it is ready for requests.
inline constexpr char ReaderReady[] = "ready\n";
// The processor time the reader may spend on one movie; it answers TReadFailure::Time then.
inline constexpr int ReaderTimeLimitMs = 5000;
// The reader's exit status once that time is out, so that the program knows why it ended even
// where the answer written just before was not read.
inline constexpr int ReaderTimeExitCode = 5;

} // namespace verandel
