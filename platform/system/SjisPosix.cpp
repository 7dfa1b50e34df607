#include "platform/system/Sjis.h"
#include "platform/system/SjisSystem.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace verandel {

namespace {

// ICU's table of windows-31j swaps the control characters 0x1A, 0x1C and 0x7F, which Windows
// and file names keep as they are; they never take part in a double-byte character.
bool IsControl(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

bool IsControlAt(QStringView text, qsizetype i)
{
    return IsControl(text[i].unicode());
}

bool IsControlAt(QByteArrayView bytes, qsizetype i)
{
    return IsControl(static_cast<unsigned char>(bytes[i]));
}

void AppendControl(QByteArray& out, QChar c)
{
    out.append(static_cast<char>(c.unicode()));
}

void AppendControl(QString& out, char c)
{
    out.append(QLatin1Char(c));
}

// Converts the runs between control characters with Convert; the controls go as they are.
// False when Convert fails on a run.
template <typename In, typename Out, typename Convert>
bool ConvertAroundControls(In in, Out& out, Convert convert)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= in.size(); ++i) {
        if (i < in.size() && !IsControlAt(in, i))
            continue;
        if (i > start && !convert(in.sliced(start, i - start), out))
            return false;
        if (i < in.size())
            AppendControl(out, in[i]);
        start = i + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> sjis_system::Encode(const QString& text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes;
    const bool ok = ConvertAroundControls(QStringView(text), bytes, [&](QStringView run, QByteArray& out) {
        out += encoder.encode(run);
        return !encoder.hasError();
    });
    if (!ok)
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// Strictly: nullopt for bytes the table does not hold, else they become replacement characters.
std::optional<QString> Decode(QByteArrayView bytes, QStringConverter::Flags flags, bool strictly)
{
    QStringDecoder decoder("windows-31j", flags);
    if (!decoder.isValid())
        return std::nullopt;
    QString text;
    const bool ok = ConvertAroundControls(bytes, text, [&](QByteArrayView run, QString& out) {
        out += decoder.decode(run);
        return !strictly || !decoder.hasError();
    });
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> FromSjisStrictly(QByteArrayView bytes)
{
    return Decode(bytes, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom, true);
}

QString FromSjis(const std::string& bytes)
{
    return Decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), QStringConverter::Flag::Stateless,
                  false)
        .value_or(QString());
}

std::optional<QString> FromSystemCodePageStrictly(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool SystemCodePageIsUtf8()
{
    // Qt takes the system's code page here to be UTF-8, whatever the locale says.
    return true;
}

} // namespace verandel
