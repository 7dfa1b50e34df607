/*
 * Routes output by what stands behind a standard handle: a console gets UTF-16 characters, a file
 * or pipe gets encoded bytes. The handles are looked up anew at each call, so UseParentConsole has
 * to run before the first output meant for the parent's console, and later calls then find the
 * handles it set. A failed WriteFile leaves a note for the calling thread of whether the pipe's
 * reader had gone; writes of characters to a console do not touch that note.
 */
#include "platform/system/Console.h"

#include <QStringEncoder>

#include <qt_windows.h>

namespace verandel {

namespace {

DWORD StdId(TStdStream Stream)
{
    return Stream == TStdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
}

// A window program started from a console gets no handles, or numbers that name nothing.
bool Usable(HANDLE Handle)
{
    if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE)
        return false;
    // GetFileType returns FILE_TYPE_UNKNOWN both for a handle that names nothing and for a valid
    // one of unknown type. The last error tells the two apart, so an older error must be cleared
    // first.
    SetLastError(NO_ERROR);
    return GetFileType(Handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool IsConsole(HANDLE Handle)
{
    DWORD mode = 0;
    // GetConsoleMode fails for anything but a console, so a character device such as NUL is not
    // taken for a terminal.
    return Usable(Handle) && GetConsoleMode(Handle, &mode) != 0;
}

bool WriteConsoleText(HANDLE Handle, const QString& Text)
{
    const auto* data = reinterpret_cast<const wchar_t*>(Text.utf16());
    qsizetype left = Text.size();
    while (left > 0) {
        DWORD written = 0;
        // Long text goes out in pieces: 20000 UTF-16 units take calls of 8192, 8192 and 3616, if
        // each is written in full.
        const DWORD chunk = static_cast<DWORD>(qMin<qsizetype>(left, 8192));
        if (!WriteConsoleW(Handle, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

void UseParentConsole()
{
    // Taken before attaching, as AttachConsole may replace the standard handles; the usable ones
    // are put back in the loop below.
    const HANDLE given[] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    const bool handed[] = {Usable(given[0]), Usable(given[1])};
    if ((handed[0] && handed[1]) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // A stream redirected by the starter stays redirected; the others go to its console.
    const DWORD ids[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 2; ++i) {
        if (handed[i]) {
            SetStdHandle(ids[i], given[i]);
            continue;
        }
        // Attaching may already have supplied a handle that works; opening the console is for a
        // stream still without one.
        if (Usable(GetStdHandle(ids[i])))
            continue;
        // CONOUT$ names the screen buffer of the attached console whatever the standard handles
        // are. The handle is not closed here, as it becomes the process's standard stream.
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE)
            SetStdHandle(ids[i], console);
    }
}

bool IsTerminal(TStdStream Stream)
{
    return IsConsole(GetStdHandle(StdId(Stream)));
}

namespace {
thread_local bool LastReaderGone = false;
} // namespace

// Windows has no signal for it: the write fails.
void KeepRunningWithoutReader() { }

bool ReaderGone()
{
    return LastReaderGone;
}

bool WriteBytes(TStdStream Stream, QByteArrayView Bytes)
{
    const HANDLE handle = GetStdHandle(StdId(Stream));
    if (!Usable(handle))
        return false;
    const char* data = Bytes.data();
    qsizetype left = Bytes.size();
    while (left > 0) {
        DWORD written = 0;
        // A qsizetype may not fit the DWORD that WriteFile takes, so one call gets at most 1048576
        // bytes.
        const DWORD chunk = static_cast<DWORD>(qMin<qsizetype>(left, 1 << 20));
        if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            // A pipe reports a closed other end by either of these codes.
            LastReaderGone = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

bool WriteText(TStdStream Stream, const QString& Text)
{
    const HANDLE handle = GetStdHandle(StdId(Stream));
    if (IsConsole(handle))
        return WriteConsoleText(handle, Text);
    // Text in a file or pipe has the system's line ends.
    QString lines = Text;
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(lines);
    return WriteBytes(Stream, bytes);
}

void RewriteLine(TStdStream Stream, const QString& Text)
{
    const HANDLE handle = GetStdHandle(StdId(Stream));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!IsConsole(handle) || !GetConsoleScreenBufferInfo(handle, &info))
        return;
    // The row is counted in the screen buffer, not in the window, and is blanked over the buffer's
    // full width. Filling does not move the cursor, so it is set to column 0 before the text is
    // written.
    const COORD start{0, info.dwCursorPosition.Y};
    DWORD filled = 0;
    FillConsoleOutputCharacterW(handle, L' ', static_cast<DWORD>(info.dwSize.X), start, &filled);
    SetConsoleCursorPosition(handle, start);
    WriteConsoleText(handle, Text);
}

bool UserTextIsUtf8()
{
    const HANDLE out = GetStdHandle(StdId(TStdStream::Out));
    return (IsConsole(out) ? GetConsoleOutputCP() : GetACP()) == CP_UTF8;
}

int TerminalColumns(TStdStream Stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    // Right is the last visible column itself, hence the 1: a window from column 0 to 119 is 120
    // wide.
    if (GetConsoleScreenBufferInfo(GetStdHandle(StdId(Stream)), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

} // namespace verandel
