#pragma once
#include <string>

namespace verandel::test {

// Path cases are written with "\"; each also runs with another separator.
inline std::string WithSeparator(std::string S, char Delimiter)
{
    for (char& c : S)
        if (c == '\\')
            c = Delimiter;
    return S;
}

} // namespace verandel::test
