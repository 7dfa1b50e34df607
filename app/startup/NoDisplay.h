#pragma once
#include <QString>

namespace verandel {

// While it lives, a window system that cannot be reached ends the process with status 1 and
// Message on standard error, one line, instead of Qt's abort; what Qt's platform layer says
// meanwhile is held back and passed on only when the window system was reached.
class TNoDisplayExit {
public:
    explicit TNoDisplayExit(const QString& Message);
    ~TNoDisplayExit();
    TNoDisplayExit(const TNoDisplayExit&) = delete;
    TNoDisplayExit& operator=(const TNoDisplayExit&) = delete;
};

} // namespace verandel
