#include "platform/Sjis.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace verandel {

namespace {

std::optional<std::string> Encode(const QString& text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace

QString ComposedForSjis(const QString& text)
{
    // Composing can also replace compatibility ideographs that CP932 holds as they are.
    return Encode(text) ? text : text.normalized(QString::NormalizationForm_C);
}

std::optional<std::string> ToSjis(const QString& text)
{
    if (auto bytes = Encode(text))
        return bytes;
    return Encode(text.normalized(QString::NormalizationForm_C));
}

QString FromSjis(const std::string& bytes)
{
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace verandel
