#pragma once
#include <QString>
#include <optional>
#include <string>

namespace verandel {

// The boundary between Qt's Unicode and the core's CP932 bytes.
// Empty optional when the text holds a character that CP932 cannot encode.
std::optional<std::string> ToSjis(const QString& text);
QString FromSjis(const std::string& bytes);

} // namespace verandel
