#include "reader/ReaderBounds.h"

#include "reader/AllocationBound.h"
#include "reader/protocol/MovieReader.h"

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace verandel {

namespace {

// The program ends a reader that takes far longer than its bound; this ends one whose program
// has gone away.
constexpr DWORD SelfLimitMs = 60000;
// How often the processor time of a movie is looked at.
constexpr DWORD WatchMs = 50;

CRITICAL_SECTION watching;
HANDLE selfLimit = nullptr;
// Under watching: the movie under way, its answer when out of time, the time it began at.
bool reading = false;
std::string timeAnswer;
ULONGLONG begunAt = 0;

// The process's processor time in 100 ns units.
ULONGLONG ProcessorTime()
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    const auto units = [](const FILETIME& Time) { return (ULONGLONG(Time.dwHighDateTime) << 32) | Time.dwLowDateTime; };
    return units(kernel) + units(user);
}

void CALLBACK Watch(PVOID, BOOLEAN)
{
    EnterCriticalSection(&watching);
    if (reading && ProcessorTime() - begunAt >= ULONGLONG(ReaderTimeLimitMs) * 10000) {
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), timeAnswer.data(), DWORD(timeAnswer.size()), &written, nullptr);
        TerminateProcess(GetCurrentProcess(), ReaderTimeExitCode);
    }
    LeaveCriticalSection(&watching);
}

void CALLBACK EndSelf(PVOID, BOOLEAN)
{
    TerminateProcess(GetCurrentProcess(), 4);
}

} // namespace

void StartReader()
{
    // Far more than any movie's description takes; a file that wants more is damaged.
    constexpr SIZE_T MemoryLimit = SIZE_T(256) << 20;
    if (const HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
        info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        info.ProcessMemoryLimit = MemoryLimit;
        if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info))
            AssignProcessToJobObject(job, GetCurrentProcess());
    }
    BoundAllocations(MemoryLimit);
    // The lines end in LF both ways, as the program writes and reads them.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    InitializeCriticalSection(&watching);
    HANDLE watch = nullptr;
    CreateTimerQueueTimer(&watch, nullptr, Watch, nullptr, WatchMs, WatchMs, WT_EXECUTEDEFAULT);
}

void BeginMovie(const std::string& TimeAnswer)
{
    EnterCriticalSection(&watching);
    timeAnswer = TimeAnswer;
    begunAt = ProcessorTime();
    reading = true;
    LeaveCriticalSection(&watching);
    CreateTimerQueueTimer(&selfLimit, nullptr, EndSelf, nullptr, SelfLimitMs, 0, WT_EXECUTEONLYONCE);
}

void EndMovie()
{
    EnterCriticalSection(&watching);
    reading = false;
    LeaveCriticalSection(&watching);
    if (selfLimit)
        DeleteTimerQueueTimer(nullptr, selfLimit, INVALID_HANDLE_VALUE);
    selfLimit = nullptr;
}

} // namespace verandel
