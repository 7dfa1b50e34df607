#pragma once
#include <QString>
#include <optional>
#include <string>

// The conversion each system does its own way (SjisPosix.cpp, SjisWindows.cpp).
namespace verandel::sjis_system {

// CP932 bytes of the text as it is, nullopt when one of its characters has none.
std::optional<std::string> Encode(const QString& Text);

} // namespace verandel::sjis_system
