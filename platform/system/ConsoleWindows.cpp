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
    SetLastError(NO_ERROR);
    return GetFileType(Handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

bool IsConsole(HANDLE Handle)
{
    DWORD Mode = 0;
    return Usable(Handle) && GetConsoleMode(Handle, &Mode) != 0;
}

bool WriteConsoleText(HANDLE Handle, const QString& Text)
{
    const auto* Data = reinterpret_cast<const wchar_t*>(Text.utf16());
    qsizetype Left = Text.size();
    while (Left > 0) {
        DWORD Written = 0;
        const DWORD Chunk = static_cast<DWORD>(qMin<qsizetype>(Left, 8192));
        if (!WriteConsoleW(Handle, Data, Chunk, &Written, nullptr) || Written == 0)
            return false;
        Data += Written;
        Left -= Written;
    }
    return true;
}

} // namespace

void UseParentConsole()
{
    const HANDLE Given[] = {GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)};
    const bool Handed[] = {Usable(Given[0]), Usable(Given[1])};
    if ((Handed[0] && Handed[1]) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // A stream redirected by the starter stays redirected; the others go to its console.
    const DWORD Ids[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 2; ++i) {
        if (Handed[i]) {
            SetStdHandle(Ids[i], Given[i]);
            continue;
        }
        if (Usable(GetStdHandle(Ids[i])))
            continue;
        const HANDLE Console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr);
        if (Console != INVALID_HANDLE_VALUE)
            SetStdHandle(Ids[i], Console);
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
    const HANDLE Handle = GetStdHandle(StdId(Stream));
    if (!Usable(Handle))
        return false;
    const char* Data = Bytes.data();
    qsizetype Left = Bytes.size();
    while (Left > 0) {
        DWORD Written = 0;
        const DWORD Chunk = static_cast<DWORD>(qMin<qsizetype>(Left, 1 << 20));
        if (!WriteFile(Handle, Data, Chunk, &Written, nullptr) || Written == 0) {
            const DWORD Error = GetLastError();
            LastReaderGone = Error == ERROR_NO_DATA || Error == ERROR_BROKEN_PIPE;
            return false;
        }
        Data += Written;
        Left -= Written;
    }
    return true;
}

bool WriteText(TStdStream Stream, const QString& Text)
{
    const HANDLE Handle = GetStdHandle(StdId(Stream));
    if (IsConsole(Handle))
        return WriteConsoleText(Handle, Text);
    // Text in a file or pipe has the system's line ends.
    QString Lines = Text;
    Lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QStringEncoder Encoder(QStringConverter::System);
    const QByteArray Bytes = Encoder.encode(Lines);
    return WriteBytes(Stream, Bytes);
}

void RewriteLine(TStdStream Stream, const QString& Text)
{
    const HANDLE Handle = GetStdHandle(StdId(Stream));
    CONSOLE_SCREEN_BUFFER_INFO Info;
    if (!IsConsole(Handle) || !GetConsoleScreenBufferInfo(Handle, &Info))
        return;
    const COORD Start{0, Info.dwCursorPosition.Y};
    DWORD Filled = 0;
    FillConsoleOutputCharacterW(Handle, L' ', static_cast<DWORD>(Info.dwSize.X), Start, &Filled);
    SetConsoleCursorPosition(Handle, Start);
    WriteConsoleText(Handle, Text);
}

bool UserTextIsUtf8()
{
    const HANDLE Out = GetStdHandle(StdId(TStdStream::Out));
    return (IsConsole(Out) ? GetConsoleOutputCP() : GetACP()) == CP_UTF8;
}

int TerminalColumns(TStdStream Stream)
{
    CONSOLE_SCREEN_BUFFER_INFO Info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(StdId(Stream)), &Info))
        return Info.srWindow.Right - Info.srWindow.Left + 1;
    return 80;
}

} // namespace verandel
