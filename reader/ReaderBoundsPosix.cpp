#include "reader/ReaderBounds.h"

#include "reader/protocol/MovieReader.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace verandel {

namespace {

// The program ends a reader that takes far longer than its bound; this ends one whose program
// has gone away.
constexpr unsigned SelfLimitSeconds = 60;

#if defined(__SANITIZE_ADDRESS__)
#define VERANDEL_NO_MEMORY_LIMIT
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VERANDEL_NO_MEMORY_LIMIT
#endif
#endif

// The answer the timer's signal writes, set before the timer runs.
const char* timeAnswer = nullptr;
std::size_t timeAnswerSize = 0;

extern "C" void OutOfTime(int)
{
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, timeAnswer, timeAnswerSize);
    ::_exit(ReaderTimeExitCode);
}

// The library's own work, in user time: the kernel's time for the movie's memory, which a machine
// short of memory spends reclaiming pages, is for the memory bound to judge.
void SetMovieTimer(long Milliseconds)
{
    itimerval timer{};
    timer.it_value.tv_sec = Milliseconds / 1000;
    timer.it_value.tv_usec = (Milliseconds % 1000) * 1000;
    ::setitimer(ITIMER_VIRTUAL, &timer, nullptr);
}

} // namespace

#ifdef VERANDEL_NO_MEMORY_LIMIT
// The sanitizer's own bound on memory in use, where the address space cannot be bounded: a
// reader past it ends, as one that crashes.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=512";
}
#endif

void StartReader()
{
#ifndef VERANDEL_NO_MEMORY_LIMIT // the sanitizer reserves terabytes of address space
    // Far more than any movie's description takes; a file that wants more is damaged.
    constexpr rlim_t MemoryLimit = 256ull << 20;
    const rlimit limit{MemoryLimit, MemoryLimit};
    ::setrlimit(RLIMIT_AS, &limit);
#endif
    std::signal(SIGPIPE, SIG_IGN); // a program gone makes the write fail
    // Processor time, not the clock's: on a busy machine the movie is not to blame for waiting.
    struct sigaction action { };
    action.sa_handler = OutOfTime;
    ::sigaction(SIGVTALRM, &action, nullptr);
}

void BeginMovie(const std::string& TimeAnswer)
{
    timeAnswer = TimeAnswer.data();
    timeAnswerSize = TimeAnswer.size();
    SetMovieTimer(ReaderTimeLimitMs);
    ::alarm(SelfLimitSeconds);
}

void EndMovie()
{
    SetMovieTimer(0);
    ::alarm(0);
}

} // namespace verandel
