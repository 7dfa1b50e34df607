/*
 * Writes the requests and answers that pass between the program and its movie reader as single
 * lines of JSON, and parses them back. Both directions share the helpers that frame a line and
 * accept only a JSON object. Parsing gives nullopt where the part that identifies a message is
 * absent or of the wrong type, while other fields fall back to empty, false or zero.
 */
#include "platform/movie/MovieReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace verandel {

namespace {

QByteArray Line(const QJsonObject& Object)
{
    // Compact JSON has no line breaks, and those inside strings are escaped, so the added one is
    // the only one and ends the message.
    return QJsonDocument(Object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> Object(QByteArrayView Line)
{
    QJsonParseError Error;
    const QJsonDocument Document = QJsonDocument::fromJson(Line.trimmed().toByteArray(), &Error);
    // An empty line, broken JSON and a valid array all end here.
    if (Error.error != QJsonParseError::NoError || !Document.isObject())
        return std::nullopt;
    return Document.object();
}

// Identities go as text: JSON numbers lose bits above 2^53.
quint64 Unsigned(const QJsonValue& Value)
{
    // A value that is missing, sent as a JSON number or not decimal text gives 0.
    return Value.toString().toULongLong();
}

// Indexed by TReadFailure, so the order must follow the enum: Changed is 2 and goes as "changed".
// The empty first entry stands for None, which is not sent.
constexpr const char* FailureNames[] = {"", "memory", "changed", "unopened"};

} // namespace

QByteArray RequestLine(const TReadRequest& Request)
{
    return Line({{"path", Request.Path},
                 {"size", QString::number(Request.Size)},
                 {"device", QString::number(Request.Device)},
                 {"inode", QString::number(Request.Inode)}});
}

std::optional<TReadRequest> ParseRequest(QByteArrayView Line)
{
    const auto O = Object(Line);
    // Only the path is required; a missing size or identity is read as 0.
    if (!O || !O->value("path").isString())
        return std::nullopt;
    TReadRequest R;
    R.Path = O->value("path").toString();
    R.Size = O->value("size").toString().toLongLong();
    R.Device = Unsigned(O->value("device"));
    R.Inode = Unsigned(O->value("inode"));
    return R;
}

QByteArray AnswerLine(const TReadAnswer& Answer)
{
    // A failure goes alone: whatever Fields holds is not sent.
    if (Answer.Failure != TReadFailure::None)
        return Line({{"failure", FailureNames[int(Answer.Failure)]}});
    const TMovieFields& F = Answer.Fields;
    // Each key must match the one in ParseAnswer: a misspelt one there raises no error and leaves
    // the field at its default, except "read", without which the answer is refused.
    return Line({{"read", F.Read},
                 {"format", F.Format},
                 {"brand", F.Brand},
                 {"truncated", F.Truncated},
                 {"duration", F.DurationMs},
                 {"videos", F.VideoCount},
                 {"audios", F.AudioCount},
                 {"videoFormat", F.VideoFormat},
                 {"width", F.Width},
                 {"height", F.Height},
                 {"frameRate", F.FrameRate},
                 {"audioFormat", F.AudioFormat},
                 {"audioProfile", F.AudioProfile},
                 {"audioCodecId", F.AudioCodecId}});
}

std::optional<TReadAnswer> ParseAnswer(QByteArrayView Line)
{
    const auto O = Object(Line);
    if (!O)
        return std::nullopt;
    TReadAnswer A;
    if (O->contains("failure")) {
        const QString Name = O->value("failure").toString();
        // Starts past the empty name, so that an empty or non-text failure matches nothing.
        for (int i = 1; i < int(std::size(FailureNames)); ++i)
            if (Name == QLatin1String(FailureNames[i]))
                A.Failure = TReadFailure(i);
        // A failure was announced but not recognised; returning the answer would pass it off as a
        // success with empty fields.
        if (A.Failure == TReadFailure::None)
            return std::nullopt;
        return A;
    }
    // "read" marks an answer that is not a failure, so an object such as {} is refused.
    if (!O->value("read").isBool())
        return std::nullopt;
    TMovieFields& F = A.Fields;
    F.Read = O->value("read").toBool();
    F.Format = O->value("format").toString();
    F.Brand = O->value("brand").toString();
    F.Truncated = O->value("truncated").toBool();
    F.DurationMs = O->value("duration").toDouble();
    F.VideoCount = O->value("videos").toInt();
    F.AudioCount = O->value("audios").toInt();
    F.VideoFormat = O->value("videoFormat").toString();
    F.Width = O->value("width").toInt();
    F.Height = O->value("height").toInt();
    F.FrameRate = O->value("frameRate").toDouble();
    F.AudioFormat = O->value("audioFormat").toString();
    F.AudioProfile = O->value("audioProfile").toString();
    F.AudioCodecId = O->value("audioCodecId").toString();
    return A;
}

} // namespace verandel
