/*
 * Converts between QString and CP932 bytes, through the system's functions on Windows and through
 * Qt's converters elsewhere. Encoding gives bytes for the whole text or nothing, and ToSjis and
 * ComposedForSjis both use that result to decide whether the text has to be composed. Decoding has
 * a strict form that refuses malformed bytes and a lenient one that puts substitutes in their
 * place.
 */
#include "platform/Sjis.h"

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
    // The system call fails on a length of 0, which would look like text that cannot be encoded.
    if (text.isEmpty())
        return std::string();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = static_cast<int>(text.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, nullptr, &usedDefault);
    // A default character was substituted, so the text does not fit CP932. The measuring call
    // already reports this, and the converting call need not ask again.
    if (size <= 0 || usedDefault)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(Cp932, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

#else

std::optional<std::string> Encode(const QString& text)
{
    QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
    // If Qt does not know the encoding by this name, every text counts as not encodable, plain
    // ASCII included.
    if (!encoder.isValid())
        return std::nullopt;
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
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
    // The text is tried as given first, so what CP932 holds is not altered. "か" followed by U+3099
    // fails here, is composed to "が" below and becomes 82 AA.
    if (auto bytes = Encode(text))
        return bytes;
    return Encode(text.normalized(QString::NormalizationForm_C));
}

#ifdef Q_OS_WIN

std::optional<QString> FromSjisStrictly(QByteArrayView bytes)
{
    // Empty input is well-formed, but the call below would return 0 for it, the same as for an
    // error.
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
    // Without MB_ERR_INVALID_CHARS malformed bytes are replaced rather than refused, so the
    // measuring call does not reject them.
    const int size = MultiByteToWideChar(Cp932, 0, bytes.data(), length, nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(Cp932, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

#else

std::optional<QString> FromSjisStrictly(QByteArrayView bytes)
{
    // Stateless treats the bytes as the whole input, so a lead byte with nothing after it is an
    // error and not the start of a next call's text.
    QStringDecoder decoder("windows-31j",
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString FromSjis(const std::string& bytes)
{
    // Errors are not asked for here, so malformed bytes show up only as replacement characters in
    // the text.
    QStringDecoder decoder("windows-31j", QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

#endif

} // namespace verandel
