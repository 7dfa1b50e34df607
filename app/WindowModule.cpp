// The entry of the window's module, which the program loads on POSIX systems (WindowStartPosix).
#include "app/WindowMain.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT int VerandelWindowMain(int Argc, char** Argv)
{
    return verandel::WindowMain(Argc, Argv);
}
