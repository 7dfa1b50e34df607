/*
 * Hands the start straight to WindowMain and returns its exit status.
 */
#include "app/WindowStart.h"

#include "app/WindowMain.h"

namespace verandel {

int StartWindow(int Argc, char** Argv)
{
    return WindowMain(Argc, Argv);
}

} // namespace verandel
