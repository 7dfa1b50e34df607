#pragma once
// HanKanaToZen as it was written before the table-driven loop, one character at a time from
// HanToZen: the reference the fast loop must match byte for byte.
#include "text/HenkanFnc.h"

#include <cstddef>
#include <string>

namespace verandel::reference {

inline std::string HanKanaToZen(const std::string& S)
{
    const auto* P = reinterpret_cast<const unsigned char*>(S.data());
    const std::size_t N = S.size();
    std::string R;
    std::size_t I = 0;
    while (I < N) {
        const unsigned char C = P[I];
        if (IsLeadByte(C)) {
            const std::size_t Len = I + 1 < N ? 2 : 1;
            R.append(S, I, Len);
            I += Len;
        } else if (C < 0xA0 || C > 0xDF) {
            R.push_back(static_cast<char>(C));
            ++I;
        } else {
            const std::size_t Len = I + 1 < N && (P[I + 1] == 0xDE || P[I + 1] == 0xDF) ? 2 : 1;
            R += HanToZen(S.substr(I, Len));
            I += Len;
        }
    }
    return R;
}

} // namespace verandel::reference
