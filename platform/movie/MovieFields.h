#pragma once
#include <QString>
#include <functional>

#include "reader/protocol/MovieReader.h"

namespace verandel {

// What the movie library reports about one file, in its own terms: empty or zero where it
// says nothing. Only the first video and the first audio track are described.
struct TMovieFields {
    bool Read = false; // the file could be opened and fed to the library
    QString Format; // the container: "MPEG-4", "JPEG", empty when unknown
    QString Brand; // the container's codec ID, for MPEG-4 the major brand ("3g2a")
    bool Truncated = false;
    double DurationMs = 0;
    int VideoCount = 0;
    int AudioCount = 0;
    QString VideoFormat; // "MPEG-4 Visual"
    int Width = 0;
    int Height = 0;
    double FrameRate = 0;
    QString AudioFormat; // "MPEG Audio", "QCELP", "AAC"; empty for some sample entries
    QString AudioProfile; // "Layer 3"
    QString AudioCodecId; // "mp4a-69", "sqcp", "mp4a-E1"
};

// The library's text of a field of the first track of a kind ("Format", "Duration"), empty
// where it has none.
using TFieldText = std::function<QString(TTrackKind Kind, const char* Name)>;

// The fields the program uses, from the library's words as it prints them ("15.000", "Yes").
// Read is left to the caller.
TMovieFields MovieFieldsFrom(const TFieldText& Text);
// The same from the reader's answer, Read set.
TMovieFields MovieFieldsFrom(const TReadAnswer& Answer);

} // namespace verandel
