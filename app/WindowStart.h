#pragma once

namespace verandel {

// Starts the window's program (WindowMain): on POSIX systems from its module, which holds the
// window's libraries, so that the command line loads only Qt Core; linked in on Windows.
int StartWindow(int Argc, char** Argv);

} // namespace verandel
