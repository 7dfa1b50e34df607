#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Width conversion of Shift-JIS (CP932) text from half-width to full-width forms. Every
// function is pure, raises nothing and takes any bytes: what has no full-width form is copied
// unchanged, a double-byte character is never split (its trail byte may look like ASCII, as
// 0x5C in ソ), and a lead byte at the very end is copied alone.
namespace verandel {

// For each byte 0xA6-0xDF: the cell of its full-width katakana in JIS X 0208 row 0x25 (bits
// 0-6), bit 7 set for the twenty kana that combine with a following ﾞ or ﾟ; 0 for none.
extern const unsigned char HanKanaTable[58];
extern const std::string HanSymbols; // 39 single bytes
extern const std::string ZenSymbols; // their 39 double-byte counterparts

// 0x81-0x9F and 0xE0-0xFC.
bool IsLeadByte(unsigned char C);
// The Shift_JIS code of a JIS X 0208 code (row and cell 0x21-0x7E each).
std::uint16_t JisToSjis(std::uint16_t Jis);
// The two bytes of a code, high byte first.
std::string CodeToStr(std::uint16_t Code);
// The Shift_JIS code of C's full-width counterpart in ZenSymbols, else C itself.
std::uint16_t SymbolToZen(unsigned char C);
// Every half-width character made full-width: ASCII letters, digits and symbols, katakana
// (combined with a following ﾞ or ﾟ where JIS has the voiced form) and punctuation.
std::string HanToZen(const std::string& S);
// Only the half-width katakana range 0xA0-0xDF made full-width (with its marks, as HanToZen
// does); ASCII and everything else is copied. The conversion the program uses for names.
std::string HanKanaToZen(const std::string& S);

// HanKanaToZen of In[0, N) written to Out, which has room for 2 * N bytes; answers the end of
// what it wrote.
char* HanKanaToZen(const char* In, std::size_t N, char* Out);

// Where a long text may be cut so that each piece converts alone as it does within the whole:
// the length of the longest head of In[0, N) that ends after a line feed, or, with no line feed,
// after a byte that is neither a lead byte nor in 0xA0-0xDF; 0 when there is none.
std::size_t HanKanaPieceEnd(const char* In, std::size_t N);

} // namespace verandel
