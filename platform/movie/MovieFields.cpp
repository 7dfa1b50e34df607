/*
 * Turns the library's printed words into typed movie fields. One overload does the conversion
 * through a lookup function, trimming each word and letting the numeric helpers reduce unusable
 * text to 0; the other wraps a reader's answer as such a lookup and marks the result as read.
 */
#include "platform/movie/MovieFields.h"

#include <QStringList>

#include <cmath>

namespace verandel {

namespace {

// A number as the library prints it ("15.000", "2000"); 0 for anything else.
double Number(const QString& Text)
{
    bool Ok = false;
    const double Value = Text.trimmed().toDouble(&Ok);
    // NaN, infinity, negatives and values from 1e15 up also become 0, so callers need test only
    // for 0.
    return Ok && std::isfinite(Value) && Value > 0 && Value < 1e15 ? Value : 0;
}

int Count(const QString& Text)
{
    bool Ok = false;
    const int Value = Text.trimmed().toInt(&Ok);
    // Whole numbers only: "2" gives 2, but "2.000" fails toInt and gives 0, unlike in Number.
    return Ok && Value > 0 ? Value : 0;
}

} // namespace

TMovieFields MovieFieldsFrom(const TFieldText& Text)
{
    const auto Field = [&Text](TTrackKind Kind, const char* Name) { return Text(Kind, Name).trimmed(); };
    using enum TTrackKind;
    TMovieFields F;
    F.Format = Field(General, "Format");
    F.Brand = Field(General, "CodecID");
    // Each box found cut short says so again, joined as "Yes / Yes".
    F.Truncated =
        Field(General, "IsTruncated").split(QLatin1String(" / ")).contains(QLatin1String("Yes"), Qt::CaseInsensitive);
    F.DurationMs = Number(Field(General, "Duration"));
    F.VideoCount = Count(Field(General, "VideoCount"));
    F.AudioCount = Count(Field(General, "AudioCount"));
    // The counts decide whether a track is asked about at all: with no usable VideoCount the video
    // fields keep their empty and zero defaults.
    if (F.VideoCount > 0) {
        F.VideoFormat = Field(Video, "Format");
        F.Width = static_cast<int>(Number(Field(Video, "Width")));
        F.Height = static_cast<int>(Number(Field(Video, "Height")));
        F.FrameRate = Number(Field(Video, "FrameRate"));
    }
    if (F.AudioCount > 0) {
        F.AudioFormat = Field(Audio, "Format");
        F.AudioProfile = Field(Audio, "Format_Profile");
        F.AudioCodecId = Field(Audio, "CodecID");
    }
    return F;
}

TMovieFields MovieFieldsFrom(const TReadAnswer& Answer)
{
    TMovieFields fields = MovieFieldsFrom([&Answer](TTrackKind Kind, const char* Name) {
        // The view carries its own length, which is passed on because a string_view need not end
        // in a null.
        const std::string_view word = Answer.Word(Kind, Name);
        return QString::fromUtf8(word.data(), qsizetype(word.size()));
    });
    fields.Read = true;
    return fields;
}

} // namespace verandel
