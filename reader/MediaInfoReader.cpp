#include "reader/MediaInfoReader.h"

#include <MediaInfo/MediaInfo.h>

#include <QByteArray>

#include <cmath>

namespace verandel {

namespace {

using MediaInfoLib::MediaInfo;
using MediaInfoLib::stream_t;

QString Field(MediaInfo& Info, stream_t Kind, const wchar_t* Name)
{
    return QString::fromStdWString(Info.Get(Kind, 0, Name)).trimmed();
}

// A number as the library prints it ("15.000", "2000"); 0 for anything else.
double Number(const QString& Text)
{
    bool Ok = false;
    const double Value = Text.toDouble(&Ok);
    return Ok && std::isfinite(Value) && Value > 0 && Value < 1e15 ? Value : 0;
}

int Count(const QString& Text)
{
    bool Ok = false;
    const int Value = Text.toInt(&Ok);
    return Ok && Value > 0 ? Value : 0;
}

} // namespace

TMovieFields ReadMovieFields(QFile& File)
{
    TMovieFields F;
    const qint64 Size = File.size();
    MediaInfo Info;
    Info.Open_Buffer_Init(static_cast<ZenLib::int64u>(Size), 0);
    QByteArray Buffer(64 * 1024, Qt::Uninitialized);
    // A damaged file may send the library back and forth; it never needs to read a file
    // more than a few times over.
    const qint64 Budget = 4 * Size + Buffer.size();
    qint64 Fed = 0;
    for (;;) {
        const qint64 Got = File.read(Buffer.data(), Buffer.size());
        if (Got <= 0)
            break;
        Fed += Got;
        const std::size_t Status = Info.Open_Buffer_Continue(reinterpret_cast<const ZenLib::int8u*>(Buffer.constData()),
                                                             static_cast<std::size_t>(Got));
        if (Status & 0x08) // finalized: it needs no more data
            break;
        if (Fed > Budget)
            break;
        const ZenLib::int64u Wanted = Info.Open_Buffer_Continue_GoTo_Get();
        if (Wanted != static_cast<ZenLib::int64u>(-1)) {
            if (Wanted >= static_cast<ZenLib::int64u>(Size) || !File.seek(static_cast<qint64>(Wanted)))
                break;
            Info.Open_Buffer_Init(static_cast<ZenLib::int64u>(Size), Wanted);
        }
    }
    Info.Open_Buffer_Finalize();
    if (File.error() != QFileDevice::NoError)
        return F;

    using namespace MediaInfoLib;
    F.Read = true;
    F.Format = Field(Info, Stream_General, L"Format");
    F.Brand = Field(Info, Stream_General, L"CodecID");
    F.Truncated = Field(Info, Stream_General, L"IsTruncated").compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0;
    F.DurationMs = Number(Field(Info, Stream_General, L"Duration"));
    F.VideoCount = Count(Field(Info, Stream_General, L"VideoCount"));
    F.AudioCount = Count(Field(Info, Stream_General, L"AudioCount"));
    if (F.VideoCount > 0) {
        F.VideoFormat = Field(Info, Stream_Video, L"Format");
        F.Width = static_cast<int>(Number(Field(Info, Stream_Video, L"Width")));
        F.Height = static_cast<int>(Number(Field(Info, Stream_Video, L"Height")));
        F.FrameRate = Number(Field(Info, Stream_Video, L"FrameRate"));
    }
    if (F.AudioCount > 0) {
        F.AudioFormat = Field(Info, Stream_Audio, L"Format");
        F.AudioProfile = Field(Info, Stream_Audio, L"Format_Profile");
        F.AudioCodecId = Field(Info, Stream_Audio, L"CodecID");
    }
    return F;
}

} // namespace verandel
