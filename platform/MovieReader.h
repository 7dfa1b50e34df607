#pragma once
#include <QString>
#include <QtPlugin>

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

// The interface of the plugin that reads movies; loaded on first use, so that the program
// does not pay for the library at start.
class IMovieReader {
public:
    virtual ~IMovieReader() = default;
    virtual TMovieFields Read(const QString& Path) = 0;
};

} // namespace verandel

#define VERANDEL_MOVIE_READER_IID "org.verandel.MovieReader/1"
Q_DECLARE_INTERFACE(verandel::IMovieReader, VERANDEL_MOVIE_READER_IID)
