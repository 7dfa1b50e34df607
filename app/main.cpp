#include "app/WindowStart.h"
#include "app/cli/CommandLine.h"

int main(int argc, char** argv)
{
    // The command line needs no display, nor the window's libraries: it is told apart first.
    if (verandel::IsCommandLine(argc, argv))
        return verandel::RunCommandLine(argc, argv);
    if (const int status = verandel::WindowStartError(argc, argv); status >= 0)
        return status;
    return verandel::StartWindow(argc, argv);
}
