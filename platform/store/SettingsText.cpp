#include "platform/store/SettingsText.h"

#include "platform/system/Sjis.h"

#include <QStringDecoder>
#include <optional>

namespace verandel {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool IsAscii(QByteArrayView Bytes)
{
    for (char c : Bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A low surrogate after a high one is half of a real character, not a carried byte.
constexpr auto Exact = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool IsEscape(QStringView Text, qsizetype I)
{
    const char16_t c = Text[I].unicode();
    return c >= EscapeBase + 0x80 && c <= EscapeBase + 0xFF
        && (I == 0 || !QChar::isHighSurrogate(Text[I - 1].unicode()));
}

// Length of the well-formed UTF-8 sequence at i, 0 when there is none.
qsizetype Utf8Length(QByteArrayView B, qsizetype I)
{
    const auto at = [&](qsizetype K) { return static_cast<unsigned char>(B[K]); };
    const unsigned char c = at(I);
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
    if (n == 0 || I + n > B.size() || at(I + 1) < low || at(I + 1) > high)
        return 0;
    for (qsizetype k = I + 2; k < I + n; ++k)
        if (at(k) < 0x80 || at(k) > 0xBF)
            return 0;
    return n;
}

QString DecodeCarryingBytes(QByteArrayView Bytes)
{
    const bool utf8 = SystemCodePageIsUtf8();
    QString text;
    text.reserve(Bytes.size());
    for (qsizetype i = 0; i < Bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(Bytes[i]);
        if (c < 0x80) {
            text += QChar(c);
            ++i;
            continue;
        }
        // Where the system's code page is UTF-8, keep what reads as such.
        if (const qsizetype n = utf8 ? Utf8Length(Bytes, i) : 0) {
            // Decoded on its own, U+FEFF would pass for a byte order mark and vanish.
            text += QStringDecoder(QStringConverter::Utf8, Exact).decode(Bytes.sliced(i, n));
            i += n;
            continue;
        }
        text += QChar(char16_t(EscapeBase + c));
        ++i;
    }
    return text;
}

} // namespace

QString DecodeSettingsText(QByteArrayView Bytes)
{
    if (IsAscii(Bytes))
        return QString::fromLatin1(Bytes);
    if (auto text = FromSystemCodePageStrictly(Bytes))
        return *text;
    if (auto sjis = FromSjisStrictly(Bytes))
        return *sjis;
    return DecodeCarryingBytes(Bytes);
}

QByteArray EncodeSettingsText(QStringView Text)
{
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (!IsEscape(Text, i))
            continue;
        bytes += Text.sliced(run, i - run).toLocal8Bit();
        bytes += char(Text[i].unicode() - EscapeBase);
        run = i + 1;
    }
    bytes += Text.sliced(run).toLocal8Bit();
    return bytes;
}

} // namespace verandel
