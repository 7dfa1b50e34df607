#include "platform/movie/MovieInfo.h"

#include "platform/movie/MovieFields.h"

#include <cmath>

namespace verandel {

namespace {

bool Is(const QString& S, const char* Name)
{
    return S.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
}

// 3GPP2 files store QCELP either in an 'sqcp' sample entry, which MediaInfoLib 23.04 names
// only by its codec ID, or in 'mp4a' with object type 0xE1, which it names "QCELP".
TAudioKind AudioKindOf(const TMovieFields& F)
{
    if (F.AudioCount == 0)
        return akNone;
    if (Is(F.AudioFormat, "QCELP") || Is(F.AudioCodecId, "sqcp") || Is(F.AudioCodecId, "mp4a-E1"))
        return akQcelp;
    if (Is(F.AudioFormat, "MPEG Audio") && Is(F.AudioProfile, "Layer 3"))
        return akMp3;
    return akOther;
}

QString AudioNameOf(TAudioKind Kind, const TMovieFields& F)
{
    switch (Kind) {
    case akQcelp:
        return QStringLiteral("QCELP");
    case akMp3:
        return QStringLiteral("MP3");
    case akOther:
        // A damaged sample entry can leave both empty; the message and summary still need a name.
        if (!F.AudioFormat.isEmpty())
            return F.AudioFormat;
        return F.AudioCodecId.isEmpty() ? QStringLiteral("不明") : F.AudioCodecId;
    case akNone:
        break;
    }
    return QString();
}

} // namespace

TMovieInfo MovieInfoFrom(const TMovieFields& F, qint64 Size)
{
    TMovieInfo I;
    I.SizeBytes = Size;
    if (!F.Read) {
        I.State = msUnreadable;
        return I;
    }
    I.Format = F.Format;
    I.Brand = F.Brand;
    I.HasVideo = F.VideoCount > 0;
    if (I.HasVideo) {
        I.VideoFormat = F.VideoFormat;
        I.Width = F.Width;
        I.Height = F.Height;
        I.FrameRate = F.FrameRate;
    }
    I.Audio = AudioKindOf(F);
    I.AudioName = AudioNameOf(I.Audio, F);
    if (std::isfinite(F.DurationMs) && F.DurationMs > 0 && F.DurationMs < 1e15)
        I.DurationMs = std::llround(F.DurationMs);

    if (F.Format.isEmpty())
        I.State = msNotMovie;
    else if (!Is(F.Format, "MPEG-4"))
        I.State = msNotMpeg4;
    else if (F.Truncated)
        I.State = msTruncated;
    else if (F.VideoCount == 0 && F.AudioCount == 0)
        I.State = msNotMovie;
    else
        I.State = msOk;
    return I;
}

} // namespace verandel
