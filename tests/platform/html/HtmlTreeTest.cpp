#include "platform/html/HtmlTree.h"
#include "platform/html/MovieTags.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

using namespace verandel;
using namespace std::chrono_literals;

namespace {

std::string Repeated(const std::string& Unit, std::size_t Times)
{
    std::string r;
    r.reserve(Unit.size() * Times);
    for (std::size_t i = 0; i < Times; ++i)
        r += Unit;
    return r;
}

// Runs Work on a thread of its own with only StackBytes of stack.
template <typename F>
void OnSmallStack(std::size_t StackBytes, F Work)
{
#ifdef _WIN32
    struct TCall {
        static DWORD WINAPI Run(void* P)
        {
            (*static_cast<F*>(P))();
            return 0;
        }
    };
    HANDLE thread = CreateThread(nullptr, StackBytes, &TCall::Run, &Work, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackBytes);
    pthread_t thread;
    auto run = [](void* P) -> void* {
        (*static_cast<F*>(P))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &Work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
#endif
}

} // namespace

// 100,000 nested objects: Gumbo's own freeing of the tree recurses once a level and overflows
// a small stack; ours walks a list.
TEST(HtmlTree, DeepNestingOnSmallStack)
{
    const std::string page = "<body>" + Repeated("<object data=a.amc><param name=size>", 100000);
    TPageScan scan;
    // What is tried here is the stack; the clock's bound is another test's, and a sanitized
    // parse on a busy machine can take longer than it.
    THtmlLimits limits;
    limits.MaxTime = std::chrono::minutes(10);
    OnSmallStack(256 * 1024, [&] { scan = ScanPage(page, limits); });
    EXPECT_EQ(scan.Outcome, THtmlOutcome::hoParsed);
    ASSERT_EQ(scan.Tags.size(), 100000u);
    EXPECT_TRUE(scan.Tags.back().Size.Present);
}

// The bounds: a page over its size is not parsed; a parse over its memory or its time is given
// up, and what it held so far is freed (the sanitizer build sees a leak or a bad free).
TEST(HtmlTree, Bounds)
{
    const std::string page = Repeated("<object data=a.amc></object>\n", 1000);
    {
        THtmlLimits limits;
        limits.MaxPageBytes = page.size() - 1;
        const THtmlTree tree(page, limits);
        EXPECT_EQ(tree.Outcome(), THtmlOutcome::hoTooLarge);
        EXPECT_EQ(tree.Document(), nullptr);
    }
    {
        THtmlLimits limits;
        limits.MaxTreeBytes = 64 * 1024;
        const THtmlTree tree(page, limits);
        EXPECT_EQ(tree.Outcome(), THtmlOutcome::hoOutOfMemory);
        EXPECT_EQ(tree.Document(), nullptr);
    }
    {
        const THtmlTree tree(page);
        EXPECT_EQ(tree.Outcome(), THtmlOutcome::hoParsed);
        EXPECT_NE(tree.Document(), nullptr);
    }
    // List items nested by the thousand cost the parser time that grows with the square of
    // their number: minutes for a megabyte.
    {
        THtmlLimits limits;
        limits.MaxTime = 200ms;
        const auto start = std::chrono::steady_clock::now();
        const TPageScan scan = ScanPage(Repeated("<ul><li>", 125000), limits);
        EXPECT_EQ(scan.Outcome, THtmlOutcome::hoOutOfTime);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    }
}
