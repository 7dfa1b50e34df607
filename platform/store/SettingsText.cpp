#include "platform/store/SettingsText.h"

#include "platform/system/Sjis.h"

#include <optional>
#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QStringDecoder>
#endif

namespace verandel {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A low surrogate after a high one is half of a real character, not a carried byte.
bool IsEscape(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF
        && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
}

#ifdef Q_OS_WIN
std::optional<QString> DecodeAnsiStrictly(QByteArrayView bytes)
{
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        size);
    return text;
}
#else
bool DecodeStrictly(QStringDecoder&& decoder, QByteArrayView bytes, QString& text)
{
    if (!decoder.isValid())
        return false;
    text = decoder.decode(bytes);
    return !decoder.hasError();
}

constexpr auto Exact = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
#endif

#ifndef Q_OS_WIN
// Length of the well-formed UTF-8 sequence at i, 0 when there is none.
qsizetype Utf8Length(QByteArrayView b, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = at(i);
    qsizetype n = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    if (n == 0 || i + n > b.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (qsizetype k = i + 2; k < i + n; ++k)
        if (at(k) < 0x80 || at(k) > 0xBF)
            return 0;
    return n;
}
#endif

QString DecodeCarryingBytes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += QChar(c);
            ++i;
            continue;
        }
#ifndef Q_OS_WIN
        // The system's code page is UTF-8 here: keep what reads as such.
        if (const qsizetype n = Utf8Length(bytes, i)) {
            // Decoded on its own, U+FEFF would pass for a byte order mark and vanish.
            text += QStringDecoder(QStringConverter::Utf8, Exact).decode(bytes.sliced(i, n));
            i += n;
            continue;
        }
#endif
        text += QChar(char16_t(EscapeBase + c));
        ++i;
    }
    return text;
}

} // namespace

QString DecodeSettingsText(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
#ifdef Q_OS_WIN
    // Qt's converter of the system's code page takes any bytes here, so ask the system itself.
    if (auto text = DecodeAnsiStrictly(bytes))
        return *text;
#else
    QString text;
    if (DecodeStrictly(QStringDecoder(QStringConverter::System, Exact), bytes, text))
        return text;
#endif
    if (auto sjis = FromSjisStrictly(bytes))
        return *sjis;
    return DecodeCarryingBytes(bytes);
}

QByteArray EncodeSettingsText(QStringView text)
{
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsEscape(text, i))
            continue;
        bytes += text.sliced(run, i - run).toLocal8Bit();
        bytes += char(text[i].unicode() - EscapeBase);
        run = i + 1;
    }
    bytes += text.sliced(run).toLocal8Bit();
    return bytes;
}

} // namespace verandel
