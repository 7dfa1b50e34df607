#pragma once
#include <cstdint>
#include <string>

namespace verandel {

extern const unsigned char HanKanaTable[58];
extern const std::string HanSymbols;  // 39 single bytes
extern const std::string ZenSymbols;  // their 39 double-byte counterparts

bool IsLeadByte(unsigned char C);
std::uint16_t JisToSjis(std::uint16_t Jis);
std::string CodeToStr(std::uint16_t Code);
std::uint16_t SymbolToZen(unsigned char C);
std::string HanToZen(const std::string& S);
std::string HanKanaToZen(const std::string& S);

} // namespace verandel
