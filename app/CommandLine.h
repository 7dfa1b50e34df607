#pragma once
#include <QStringList>

namespace verandel {

// Whether the program is asked for a command rather than its window: `verandel make ...`,
// `verandel --help`, `verandel --version`.
bool IsCommandLine(int argc, char** argv);

// Runs that command with a QCoreApplication, no window and no display; the exit status.
int RunCommandLine(int argc, char** argv);

// The files to open in the window from the program's arguments (`verandel MOVIE`, as a file
// manager starts it): absolute native paths, options left out.
QStringList FilesToOpen(const QStringList& Arguments);

} // namespace verandel
