#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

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

// The movie reader is a process of its own, so that nothing a file holds can hang or exhaust
// the program: a line of JSON a movie each way, on its standard input and output.

// The file as the program measured it; the reader reads it only if it is still that file.
struct TReadRequest {
    QString Path;
    qint64 Size = 0;
    quint64 Device = 0; // 0 where the system gives no identity
    quint64 Inode = 0;
};

enum class TReadFailure {
    None,
    Memory, // the reader ran out of the memory it may use
    Changed, // no longer the regular file measured
    Unopened, // the file could not be opened
};

struct TReadAnswer {
    TReadFailure Failure = TReadFailure::None;
    TMovieFields Fields;
};

QByteArray RequestLine(const TReadRequest& Request);
std::optional<TReadRequest> ParseRequest(QByteArrayView Line);
QByteArray AnswerLine(const TReadAnswer& Answer);
// nullopt for anything but an answer: the reader is not to be trusted then.
std::optional<TReadAnswer> ParseAnswer(QByteArrayView Line);

// What the reader writes once it is ready for requests.
inline constexpr char ReaderReady[] = "ready\n";

} // namespace verandel
