#pragma once
#include <QString>

#include "platform/MovieInfo.h"

namespace verandel {

// The 音声 choice as the tag request counts it (TTagRequest::Voice).
inline constexpr int VoiceQcelp = 0;
inline constexpr int VoiceMp3 = 1;
inline constexpr int VoiceNone = 2;

// The two choices of the window that the movie itself can answer.
struct TMovieChoices {
    bool NoPicture = false; // 映像なし
    int Voice = VoiceQcelp; // 音声
    bool operator==(const TMovieChoices&) const = default;
};

// 映像なし and 音声 after a movie is taken in: set from what the file holds where it tells,
// as they were otherwise (a file that is no movie, or a sound the tag cannot name).
TMovieChoices PresetChoices(const TMovieInfo& Info, TMovieChoices Current);

// The line shown under the file field, e.g.
// "MPEG-4 Visual 176×144 15fps · QCELP · 3.0秒 · 12,345 byte".
QString MovieSummary(const TMovieInfo& Info);

// The question to ask before making a tag: the file is no movie of the MPEG-4 family, or the
// choices contradict what it holds. Empty when there is nothing to ask.
QString MakeQuestion(const TMovieInfo& Info, TMovieChoices Chosen);

} // namespace verandel
