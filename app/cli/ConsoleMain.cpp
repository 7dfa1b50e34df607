// verandel.com: the command prompt finds it before verandel.exe, a window program that a
// prompt does not wait for. It starts verandel.exe beside it with the same arguments and its
// own standard handles, waits for it and returns its exit status.
#include <windows.h>

#include <string>

namespace {

// What follows the program's name on the command line, as the system splits it off.
const wchar_t* Arguments(const wchar_t* Line)
{
    if (*Line == L'"') {
        ++Line;
        while (*Line && *Line != L'"')
            ++Line;
        if (*Line)
            ++Line;
    } else {
        while (*Line && *Line != L' ' && *Line != L'\t')
            ++Line;
    }
    return Line;
}

std::wstring ProgramBeside()
{
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), DWORD(Path.size()));
        if (Length == 0)
            return std::wstring();
        if (Length < Path.size()) {
            Path.resize(Length);
            break;
        }
        Path.resize(Path.size() * 2);
    }
    const auto Dot = Path.find_last_of(L'.');
    return Path.substr(0, Dot) + L".exe";
}

void Say(const wchar_t* Text)
{
    const HANDLE Error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD Mode = 0;
    DWORD Written = 0;
    if (GetConsoleMode(Error, &Mode)) {
        WriteConsoleW(Error, Text, DWORD(wcslen(Text)), &Written, nullptr);
        return;
    }
    char Bytes[512];
    const int Size = WideCharToMultiByte(CP_ACP, 0, Text, -1, Bytes, sizeof Bytes, nullptr, nullptr);
    if (Size > 1)
        WriteFile(Error, Bytes, DWORD(Size - 1), &Written, nullptr);
}

// Ctrl+C reaches the program on the same console; this one waits for it to end.
BOOL WINAPI KeepWaiting(DWORD)
{
    return TRUE;
}

HANDLE Inheritable(DWORD Id)
{
    const HANDLE Handle = GetStdHandle(Id);
    if (Handle && Handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(Handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return Handle;
}

} // namespace

int wmain()
{
    const std::wstring Program = ProgramBeside();
    std::wstring Line = L"\"" + Program + L"\"" + Arguments(GetCommandLineW());
    STARTUPINFOW Start{};
    Start.cb = sizeof Start;
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdInput = Inheritable(STD_INPUT_HANDLE);
    Start.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
    Start.hStdError = Inheritable(STD_ERROR_HANDLE);
    PROCESS_INFORMATION Process{};
    if (!CreateProcessW(Program.c_str(), Line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &Start, &Process)) {
        Say(L"verandel: verandel.exe を起動できません / cannot start verandel.exe\r\n");
        return 1;
    }
    SetConsoleCtrlHandler(KeepWaiting, TRUE);
    CloseHandle(Process.hThread);
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Status = 1;
    GetExitCodeProcess(Process.hProcess, &Status);
    CloseHandle(Process.hProcess);
    return int(Status);
}
