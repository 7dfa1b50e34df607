#include "platform/system/Sjis.h"
#include "platform/system/SjisSystem.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace verandel {

namespace {

// ICU's table of windows-31j swaps the control characters 0x1A, 0x1C and 0x7F, which Windows
// and file names keep as they are; they never take part in a double-byte character.
bool IsControl(char32_t C)
{
    return C < 0x20 || C == 0x7F;
}

bool IsControlAt(QStringView Text, qsizetype I)
{
    return IsControl(Text[I].unicode());
}

bool IsControlAt(QByteArrayView Bytes, qsizetype I)
{
    return IsControl(static_cast<unsigned char>(Bytes[I]));
}

void AppendControl(QByteArray& Out, QChar C)
{
    Out.append(static_cast<char>(C.unicode()));
}

void AppendControl(QString& Out, char C)
{
    Out.append(QLatin1Char(C));
}

// Converts the runs between control characters with ConvertRun; the controls go as they are.
// False when ConvertRun fails on a run.
template <typename In, typename Out, typename Convert>
bool ConvertAroundControls(In Source, Out& Target, Convert ConvertRun)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= Source.size(); ++i) {
        if (i < Source.size() && !IsControlAt(Source, i))
            continue;
        if (i > start && !ConvertRun(Source.sliced(start, i - start), Target))
            return false;
        if (i < Source.size())
            AppendControl(Target, Source[i]);
        start = i + 1;
    }
    return true;
}

} // namespace

std::optional<std::string> sjis_system::Encode(const QString& Text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes;
    const bool ok = ConvertAroundControls(QStringView(Text), bytes, [&](QStringView Run, QByteArray& Out) {
        Out += encoder.encode(Run);
        return !encoder.hasError();
    });
    if (!ok)
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

namespace {

// Strictly: nullopt for bytes the table does not hold, else they become replacement characters.
std::optional<QString> Decode(QByteArrayView Bytes, QStringConverter::Flags Flags, bool Strictly)
{
    QStringDecoder decoder("windows-31j", Flags);
    if (!decoder.isValid())
        return std::nullopt;
    QString text;
    const bool ok = ConvertAroundControls(Bytes, text, [&](QByteArrayView Run, QString& Out) {
        Out += decoder.decode(Run);
        return !Strictly || !decoder.hasError();
    });
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> FromSjisStrictly(QByteArrayView Bytes)
{
    return Decode(Bytes, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom, true);
}

QString FromSjis(const std::string& Bytes)
{
    return Decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())), QStringConverter::Flag::Stateless,
                  false)
        .value_or(QString());
}

std::optional<QString> FromSystemCodePageStrictly(QByteArrayView Bytes)
{
    QStringDecoder decoder(QStringConverter::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(Bytes);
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
