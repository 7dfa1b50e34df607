#include "tests/support/FuzzCheck.h"
#include "platform/movie/MovieProbe.h"
#include "platform/movie/MovieReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace verandel;

// Input: a movie's bytes, read by the real reader process through the probe, as the window
// reads a movie. Whatever the file holds, the probe answers for this file, and the answer
// lines of the protocol never crash the parser.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    static int argc = 1;
    static char name[] = "fuzz_MovieReader";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static TMovieProbe probe;

    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    (void)ParseAnswer(Bytes);
    (void)ParseRequest(Bytes);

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
