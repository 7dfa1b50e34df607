#pragma once
#include <QString>
#include <QStringList>

#include "platform/movie/MovieInfo.h"
#include "tag/TagText.h"

namespace verandel {

// The two choices of the window that the movie itself can answer.
struct TMovieChoices {
    bool NoPicture = false; // 映像なし
    TVoice Voice = TVoice::vcQcelp; // 音声
    bool operator==(const TMovieChoices&) const = default;
};

// The 音声 choices as the window and the list name them, each in its place: QCELP, MP3, なし.
QStringList VoiceLabels();
QString VoiceLabel(TVoice Voice);
// 音声 by its place among the choices; any other place is QCELP.
TVoice VoiceAt(int Index);

// 映像なし and 音声 after a movie is taken in: set from what the file holds where it tells,
// as they were otherwise (a file that is no movie, or a sound the tag cannot name).
TMovieChoices PresetChoices(const TMovieInfo& Info, TMovieChoices Current);

// The line shown under the file field, e.g.
// "MPEG-4 Visual 176×144 15fps · QCELP · 3.0秒 · 12,345 byte".
QString MovieSummary(const TMovieInfo& Info);
// What MovieSummary says of a file it cannot describe, in English; empty for a movie.
QString MovieStateEnglish(const TMovieInfo& Info);
// What the line under the file field and the list's 内容 say while the movie is being read.
inline constexpr char16_t ReadingMovieText[] = u"調べています…";
// A byte count as the window shows it: "12,345 byte".
QString ByteCount(qint64 Size);

// What the movie's sound is, as the messages say it: "動画の音声はAACです。", or that it has none.
QString MovieSoundText(const TMovieInfo& Info);

// The question to ask before making a tag: the file is no movie of the MPEG-4 family, or the
// choices contradict what it holds. Empty when there is nothing to ask.
QString MakeQuestion(const TMovieInfo& Info, TMovieChoices Chosen);

} // namespace verandel
