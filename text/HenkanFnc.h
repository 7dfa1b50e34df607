#pragma once
#include <cstddef>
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

// HanKanaToZen of In[0, N) written to Out, which has room for 2 * N bytes; answers the end of
// what it wrote.
char* HanKanaToZen(const char* In, std::size_t N, char* Out);

// Where a long text may be cut so that each piece converts alone as it does within the whole:
// the length of the longest head of In[0, N) that ends after a line feed, or, with no line feed,
// after a byte that is neither a lead byte nor in 0xA0-0xDF; 0 when there is none.
std::size_t HanKanaPieceEnd(const char* In, std::size_t N);

} // namespace verandel
