// The movie reader: reads the movies the program names on standard input, one line each, and
// answers each with a line. It runs apart from the program under bounds of its own, so that a
// file that makes the library run away costs only this process.
#include "platform/system/FileIdentity.h"
#include "platform/movie/MovieReader.h"
#include "platform/system/RegularFile.h"
#include "reader/AllocationBound.h"
#include "reader/MediaInfoReader.h"

#include <QFile>

#include <cstdio>
#include <iostream>
#include <new>
#include <string>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#endif

using namespace verandel;

namespace {

// The program ends a reader that takes longer than its own bound; this ends one whose program
// has gone away.
constexpr unsigned SelfLimitSeconds = 60;

#if defined(__SANITIZE_ADDRESS__)
#define VERANDEL_NO_MEMORY_LIMIT
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERANDEL_NO_MEMORY_LIMIT
#endif
#endif

#ifdef VERANDEL_NO_MEMORY_LIMIT
// The sanitizer's own bound on memory in use, where the address space cannot be bounded: a
// reader past it ends, as one that crashes.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=512";
}
#endif

void LimitMemory()
{
#ifndef VERANDEL_NO_MEMORY_LIMIT // the sanitizer reserves terabytes of address space
    // Far more than any movie's description takes; a file that wants more is damaged.
    constexpr quint64 MemoryLimit = 256ull << 20;
#ifdef Q_OS_UNIX
    const rlimit Limit{MemoryLimit, MemoryLimit};
    ::setrlimit(RLIMIT_AS, &Limit);
#endif
#ifdef Q_OS_WIN
    if (const HANDLE Job = CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION Info{};
        Info.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
        Info.ProcessMemoryLimit = MemoryLimit;
        if (SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &Info, sizeof Info))
            AssignProcessToJobObject(Job, GetCurrentProcess());
    }
    BoundAllocations(MemoryLimit);
#endif
#endif
}

#ifdef Q_OS_WIN
HANDLE SelfLimit = nullptr;

void CALLBACK EndSelf(PVOID, BOOLEAN)
{
    ExitProcess(4);
}
#endif

void StartSelfLimit()
{
#ifdef Q_OS_UNIX
    ::alarm(SelfLimitSeconds);
#endif
#ifdef Q_OS_WIN
    CreateTimerQueueTimer(&SelfLimit, nullptr, EndSelf, nullptr, SelfLimitSeconds * 1000, 0, WT_EXECUTEONLYONCE);
#endif
}

void StopSelfLimit()
{
#ifdef Q_OS_UNIX
    ::alarm(0);
#endif
#ifdef Q_OS_WIN
    if (SelfLimit)
        DeleteTimerQueueTimer(nullptr, SelfLimit, INVALID_HANDLE_VALUE);
    SelfLimit = nullptr;
#endif
}

// Whether the open file is still the one the program measured: a name swapped meanwhile for
// a pipe or another file is not read.
bool IsMeasuredFile(QFile& File, const TReadRequest& Request)
{
    const auto Identity = OpenFileIdentity(File);
    if (!Identity || Identity->Size != Request.Size)
        return false;
    if (Request.Device != 0 || Request.Inode != 0)
        return Identity->Device == Request.Device && Identity->Inode == Request.Inode;
    return true;
}

TReadAnswer Answer(const TReadRequest& Request)
{
    TReadAnswer A;
    QFile File(Request.Path);
    QString Reason;
    switch (OpenRegularFile(File, Reason)) {
    case TOpenResult::Opened:
        break;
    case TOpenResult::NotRegular:
        A.Failure = TReadFailure::Changed;
        return A;
    case TOpenResult::Missing:
    case TOpenResult::Failed:
        A.Failure = TReadFailure::Unopened;
        return A;
    }
    if (!IsMeasuredFile(File, Request)) {
        A.Failure = TReadFailure::Changed;
        return A;
    }
    A.Fields = ReadMovieFields(File);
    return A;
}

bool Write(const QByteArray& Line)
{
    return std::fwrite(Line.constData(), 1, size_t(Line.size()), stdout) == size_t(Line.size())
        && std::fflush(stdout) == 0;
}

} // namespace

int main()
{
    LimitMemory();
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN); // a program gone makes the write fail
#endif
#ifdef Q_OS_WIN
    // The lines end in LF both ways, as the program writes and reads them.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (!Write(QByteArray(ReaderReady)))
        return 1;
    std::string Line;
    while (std::getline(std::cin, Line)) {
        const auto Request = ParseRequest(QByteArrayView(Line.data(), qsizetype(Line.size())));
        if (!Request)
            return 2;
        TReadAnswer A;
        StartSelfLimit();
        try {
            A = Answer(*Request);
        } catch (const std::bad_alloc&) {
            A = TReadAnswer{TReadFailure::Memory, {}};
        }
        StopSelfLimit();
        if (!Write(AnswerLine(A)))
            return 1;
        // What the library left behind after running out is not to be trusted.
        if (A.Failure == TReadFailure::Memory)
            return 3;
    }
    return 0;
}
