#pragma once
#include <QByteArrayView>
#include <QString>

namespace verandel {

// Standard output and standard error of a program run from a shell or by another program.
enum class TStdStream { Out, Err };

// Connects a window program to the console it was started from, for the streams the starter
// did not hand it (Windows starts a window program without them); nothing elsewhere.
void UseParentConsole();

// Whether the stream shows on a terminal (a console window on Windows), not a file or pipe.
bool IsTerminal(TStdStream Stream);

// Makes a write to a stream whose reader has gone (a closed pipe) fail instead of ending the
// process, as it does on Unix unless asked.
void KeepRunningWithoutReader();

// Whether the last write that failed on this thread found its reader gone.
bool ReaderGone();

// Writes the bytes as they are, without line-end translation; false when they could not be
// written.
bool WriteBytes(TStdStream Stream, QByteArrayView Bytes);

// Writes text as the stream's reader expects it: characters to a Windows console, else the
// system's encoding (UTF-8 on Linux, the ANSI code page on Windows).
bool WriteText(TStdStream Stream, const QString& Text);

// Replaces the terminal line the cursor is on with Text, the cursor left after it (an empty
// Text clears the line).
void RewriteLine(TStdStream Stream, const QString& Text);

// Whether the user's text is UTF-8: the locale's character set on Unix (set from the
// environment, as QCoreApplication does), the console's code page on Windows (the ANSI code
// page for a file or pipe).
bool UserTextIsUtf8();

// The width of the terminal in columns; 80 when it is not known.
int TerminalColumns(TStdStream Stream);

} // namespace verandel
