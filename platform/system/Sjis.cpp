#include "platform/system/Sjis.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace verandel {

namespace {

#ifdef Q_OS_WIN

// Qt for Windows converts only Unicode and the ANSI code page; the system's own table of
// code page 932 does the rest, without best-fit guesses.
constexpr UINT Cp932 = 932;

std::optional<std::string> Encode(const QString& text)
{
    if (text.isEmpty())
        return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

#else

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

std::optional<std::string> Encode(const QString& text)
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

#endif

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

#ifdef Q_OS_WIN

std::optional<QString> FromSjisStrictly(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(Cp932, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(Cp932, MB_ERR_INVALID_CHARS, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return text;
}

QString FromSjis(const std::string& bytes)
{
    if (bytes.empty())
        return QString();
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(Cp932, 0, bytes.data(), length, nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(Cp932, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

#else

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

#endif

} // namespace verandel
