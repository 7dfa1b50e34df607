#include "app/startup/RuntimeDir.h"

namespace verandel {

// Windows has no runtime folder to make: the window's pipe is named after the session.
void PrepareRuntimeDir() { }

} // namespace verandel
