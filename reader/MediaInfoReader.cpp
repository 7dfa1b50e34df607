#include "reader/MediaInfoReader.h"

#include "platform/movie/MovieFields.h"

#include <MediaInfo/MediaInfo.h>

#include <QByteArray>

#include <algorithm>

namespace verandel {

namespace {

MediaInfoLib::stream_t StreamOf(TTrackKind Kind)
{
    switch (Kind) {
    case TTrackKind::Video:
        return MediaInfoLib::Stream_Video;
    case TTrackKind::Audio:
        return MediaInfoLib::Stream_Audio;
    case TTrackKind::General:
        break;
    }
    return MediaInfoLib::Stream_General;
}

} // namespace

TMovieFields ReadMovieFields(QFile& File)
{
    const qint64 Size = File.size();
    MediaInfoLib::MediaInfo Info;
    Info.Open_Buffer_Init(static_cast<ZenLib::int64u>(Size), 0);
    QByteArray Buffer(64 * 1024, Qt::Uninitialized);
    // A damaged file may send the library back and forth; it never needs to read a file
    // more than a few times over.
    const qint64 Budget = 4 * Size + Buffer.size();
    qint64 Fed = 0;
    std::size_t Status = 0;
    for (;;) {
        qint64 Piece = Buffer.size();
        // Until a parser has taken the file, the library tries every format on each piece and
        // ends them all on the piece that reaches the end of the file, before the one that fits
        // can go back for what it skipped (MPEG-4 for the first frames behind 'moov', where MP3
        // tells its layer).
        if (!(Status & 0x01) && Size - File.pos() > 1)
            Piece = std::min(Piece, Size - File.pos() - 1);
        const qint64 Got = File.read(Buffer.data(), Piece);
        if (Got <= 0)
            break;
        Fed += Got;
        Status = Info.Open_Buffer_Continue(reinterpret_cast<const ZenLib::int8u*>(Buffer.constData()),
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
        return TMovieFields();

    TMovieFields F = MovieFieldsFrom([&Info](TTrackKind Kind, const char* Name) {
        return QString::fromStdWString(Info.Get(StreamOf(Kind), 0, QString::fromLatin1(Name).toStdWString()));
    });
    F.Read = true;
    return F;
}

} // namespace verandel
