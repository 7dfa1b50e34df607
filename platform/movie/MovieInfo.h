#pragma once
#include <QString>

namespace verandel {

struct TMovieFields;

enum TMovieState {
    msOk, // a movie of the MPEG-4 family with a video or an audio track
    msNotMovie, // nothing the library knows, or a container without tracks
    msNotMpeg4, // a known format outside the MPEG-4 family: Format names it
    msTruncated, // cut short: the library saw less than the file's structure announces
    msUnavailable, // the reader could not tell: Reason says why
    msUnreadable, // missing, a folder, or not readable
};

enum TAudioKind { akNone, akQcelp, akMp3, akOther };

// What a movie holds, as far as the tag cares.
struct TMovieInfo {
    TMovieState State = msUnavailable;
    QString Format; // the container as the library names it: "MPEG-4", "JPEG"
    QString Brand; // "3g2a"
    bool HasVideo = false;
    QString VideoFormat; // "MPEG-4 Visual"
    int Width = 0;
    int Height = 0;
    double FrameRate = 0; // 0 when unknown
    TAudioKind Audio = akNone;
    QString AudioName; // "QCELP", "MP3", the library's name of another format ("AAC"), or "不明"
    qint64 DurationMs = 0;
    qint64 SizeBytes = 0;
    QString Reason; // msUnavailable: one of the texts below
};

// Why the reader could not tell what a movie holds.
inline constexpr char16_t NoReaderText[] = u"MediaInfoLib を読み込めません"; // not built here
inline constexpr char16_t ReaderMissingText[] = u"読み取りプログラムがありません";
inline constexpr char16_t ReaderUnstartableText[] = u"読み取りプログラムを起動できません";
inline constexpr char16_t ReaderEndedText[] = u"読み取りプログラムがすぐに終了しました";
inline constexpr char16_t TimeLimitText[] = u"時間切れ";
inline constexpr char16_t MemoryLimitText[] = u"メモリ不足";
inline constexpr char16_t ReaderFailedText[] = u"読み取りが異常終了しました";
// Each of them in English, for the command line.
struct TReasonWords {
    const char16_t* Japanese;
    const char* English;
};
inline constexpr TReasonWords ReasonWords[] = {{NoReaderText, "no movie reader"},
                                               {ReaderMissingText, "the movie reader is missing"},
                                               {ReaderUnstartableText, "the movie reader cannot be started"},
                                               {ReaderEndedText, "the movie reader ended at once"},
                                               {TimeLimitText, "out of time"},
                                               {MemoryLimitText, "out of memory"},
                                               {ReaderFailedText, "the reader failed"}};

// Sorts the library's report into a result; Size is the file's size in bytes.
TMovieInfo MovieInfoFrom(const TMovieFields& Fields, qint64 Size);

} // namespace verandel
