#include "tests/support/FuzzCheck.h"
#include "platform/movie/MovieProbe.h"
#include "reader/protocol/MovieReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace verandel;

// Input: a movie's bytes, read by the real reader process through the probe, as the window
// reads a movie. Whatever the file holds, the probe answers for this file; the same bytes as
// a line of the protocol never crash its parsers, and what they take is written back to the
// same request or answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static int argc = 1;
    static char name[] = "fuzz_MovieReader";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static TMovieProbe probe;

    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const std::string_view line(Bytes.constData(), std::size_t(Bytes.size()));
    if (const auto answer = ParseAnswer(line))
        FUZZ_CHECK(ParseAnswer(AnswerLine(*answer)) == answer);
    if (const auto request = ParseRequest(line))
        FUZZ_CHECK(ParseRequest(RequestLine(*request)) == request);

    const QString Path = dir.filePath(QStringLiteral("movie.amc"));
    {
        QFile File(Path);
        FUZZ_CHECK(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(File.write(Bytes) == Bytes.size());
    }
    const TMovieInfo Info = probe.Inspect(Path);
    FUZZ_CHECK(Info.State != msUnreadable);
    FUZZ_CHECK(Info.SizeBytes == qint64(Size));
    FUZZ_CHECK(Info.State != msUnavailable || !Info.Reason.isEmpty());
    FUZZ_CHECK(Info.State != msOk || Info.HasVideo || Info.Audio != akNone);
    return 0;
}
