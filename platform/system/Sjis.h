#pragma once
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string>

namespace verandel {

// The boundary between Qt's Unicode and the core's CP932 bytes.
// Empty optional when the text holds a character that CP932 cannot encode, also once composed
// (a kana written with a combining mark, as some systems write file names, is composed first).
std::optional<std::string> ToSjis(const QString& Text);
QString FromSjis(const std::string& Bytes);
// The text of bytes that are well-formed CP932; empty optional for any other bytes.
std::optional<QString> FromSjisStrictly(QByteArrayView Bytes);

// The text of bytes in the system's code page (the ANSI code page on Windows, UTF-8 elsewhere);
// empty optional where they are not well-formed in it.
std::optional<QString> FromSystemCodePageStrictly(QByteArrayView Bytes);
bool SystemCodePageIsUtf8();

// The text itself when CP932 holds it, else its composed form (NFC).
QString ComposedForSjis(const QString& Text);

} // namespace verandel
