#pragma once
#include "text/HenkanFnc.h"

#include <cstddef>
#include <string>

namespace verandel::fuzz {

inline bool IsTrailByte(unsigned char C)
{
    return (C >= 0x40 && C <= 0x7E) || (C >= 0x80 && C <= 0xFC);
}

// Calls Visit(position, length) for each character of CP932 bytes. A lead byte takes the
// byte after it when there is one; with StrictTrail only when that byte can be a trail
// byte, as a browser decodes it.
template <typename F>
void ForEachChar(const std::string& S, F Visit, bool StrictTrail = false)
{
    for (std::size_t I = 0; I < S.size();) {
        const bool Pair = IsLeadByte(static_cast<unsigned char>(S[I])) && I + 1 < S.size()
            && (!StrictTrail || IsTrailByte(static_cast<unsigned char>(S[I + 1])));
        const std::size_t Len = Pair ? 2 : 1;
        Visit(I, Len);
        I += Len;
    }
}

} // namespace verandel::fuzz
