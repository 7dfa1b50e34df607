#include "platform/store/SettingsText.h"

#include "platform/system/Sjis.h"

#include <QStringDecoder>
#include <optional>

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
constexpr auto Exact = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool IsEscape(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF
        && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode()));
}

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

QString DecodeCarryingBytes(QByteArrayView bytes)
{
    const bool Utf8 = SystemCodePageIsUtf8();
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += QChar(c);
            ++i;
            continue;
        }
        // Where the system's code page is UTF-8, keep what reads as such.
        if (const qsizetype n = Utf8 ? Utf8Length(bytes, i) : 0) {
            // Decoded on its own, U+FEFF would pass for a byte order mark and vanish.
            text += QStringDecoder(QStringConverter::Utf8, Exact).decode(bytes.sliced(i, n));
            i += n;
            continue;
        }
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
    if (auto text = FromSystemCodePageStrictly(bytes))
        return *text;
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
