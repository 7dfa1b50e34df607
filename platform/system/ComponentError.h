#pragma once
#include <stdexcept>
#include <string>

namespace verandel {

// A misused component; the message is UTF-8.
class EComponentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace verandel
