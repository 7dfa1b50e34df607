#pragma once

namespace verandel {

// Where XDG_RUNTIME_DIR is not set, sets it to the private folder Qt would fall back to
// (made if missing), so that Qt does not warn about it at every start. Call before the
// application object exists.
void PrepareRuntimeDir();

} // namespace verandel
