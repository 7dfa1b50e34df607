#pragma once
// HanKanaToZen as it was written before the table-driven loop, one character at a time from
// HanToZen: the reference the fast loop must match byte for byte.
#include "text/HenkanFnc.h"

#include <cstddef>
#include <string>

namespace verandel::reference {

inline std::string HanKanaToZen(const std::string& S)
{
    const auto* p = reinterpret_cast<const unsigned char*>(S.data());
    const std::size_t n = S.size();
    std::string r;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (IsLeadByte(c)) {
            const std::size_t len = i + 1 < n ? 2 : 1;
            r.append(S, i, len);
            i += len;
        } else if (c < 0xA0 || c > 0xDF) {
            r.push_back(static_cast<char>(c));
            ++i;
        } else {
            const std::size_t len = i + 1 < n && (p[i + 1] == 0xDE || p[i + 1] == 0xDF) ? 2 : 1;
            r += HanToZen(S.substr(i, len));
            i += len;
        }
    }
    return r;
}

} // namespace verandel::reference
