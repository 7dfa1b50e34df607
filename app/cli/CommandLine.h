#pragma once
#include <QStringList>

namespace verandel {

// Whether the program is asked for a command rather than its window: `verandel make ...`,
// `verandel --help` (or `help`), `verandel --version`.
bool IsCommandLine(int argc, char** argv);

// Runs that command with a QCoreApplication, no window and no display; the exit status.
int RunCommandLine(int argc, char** argv);

// For the window's start: an option that is neither Qt's nor a movie is a mistake, told in one
// line on standard error; the exit status then, else -1.
int WindowStartError(int argc, char** argv);

// What the window's start says when there is no display to open it on.
QString NoDisplayMessage();

// The files to open in the window from the program's arguments (`verandel MOVIE`, as a file
// manager starts it): absolute native paths, options left out.
QStringList FilesToOpen(const QStringList& Arguments);

} // namespace verandel
