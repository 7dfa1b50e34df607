#pragma once

namespace verandel {

// The window's program: one window a user, its start and its event loop; the exit status.
int WindowMain(int Argc, char** Argv);

} // namespace verandel
