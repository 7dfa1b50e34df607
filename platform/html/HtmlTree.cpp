#include "platform/html/HtmlTree.h"

#include "platform/html/GumboLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef _WIN32
// The system's longjmp on 64-bit Windows unwinds frame by frame; the compiler's own jump does not
// need the frames between to be unwindable.
using TJumpBuffer = void* [5];
#define VERANDEL_SETJMP(Buffer) __builtin_setjmp(Buffer)
#define VERANDEL_LONGJMP(Buffer) __builtin_longjmp(Buffer, 1)
#else
#include <csetjmp>
// Without the signal mask, which the parse does not change; the sanitizers know this jump.
using TJumpBuffer = sigjmp_buf;
#define VERANDEL_SETJMP(Buffer) sigsetjmp(Buffer, 0)
#define VERANDEL_LONGJMP(Buffer) siglongjmp(Buffer, 1)
#endif

namespace verandel {

namespace {

// Each block Gumbo asks for, behind a header that links it into the arena's list.
struct alignas(alignof(std::max_align_t)) TBlock {
    TBlock* Prev;
    TBlock* Next;
    std::size_t Size;
};

} // namespace

struct THtmlTree::TArena {
    TBlock List{&List, &List, 0};
    std::size_t Live = 0;
    std::size_t Limit = 0;
    std::chrono::steady_clock::time_point Deadline;
    unsigned Calls = 0;
    THtmlOutcome Stop = THtmlOutcome::hoParsed;
    // Where a parse that runs out of its bounds goes back to: Gumbo cannot be stopped otherwise.
    TJumpBuffer Jump = {};

    ~TArena()
    {
        while (List.Next != &List) {
            TBlock* b = List.Next;
            List.Next = b->Next;
            std::free(b);
        }
    }

    [[noreturn]] void GiveUp(THtmlOutcome Why)
    {
        Stop = Why;
        VERANDEL_LONGJMP(Jump);
    }

    static void* Allocate(void* Userdata, std::size_t Size)
    {
        auto* a = static_cast<TArena*>(Userdata);
        if (Size >= a->Limit - a->Live || sizeof(TBlock) > a->Limit - a->Live - Size)
            a->GiveUp(THtmlOutcome::hoOutOfMemory);
        if ((++a->Calls & 255) == 0 && std::chrono::steady_clock::now() > a->Deadline)
            a->GiveUp(THtmlOutcome::hoOutOfTime);
        auto* b = static_cast<TBlock*>(std::malloc(sizeof(TBlock) + Size));
        if (!b)
            a->GiveUp(THtmlOutcome::hoOutOfMemory);
        b->Size = Size;
        b->Prev = &a->List;
        b->Next = a->List.Next;
        a->List.Next->Prev = b;
        a->List.Next = b;
        a->Live += sizeof(TBlock) + Size;
        return b + 1;
    }

    static void Deallocate(void* Userdata, void* Pointer)
    {
        if (!Pointer)
            return;
        auto* a = static_cast<TArena*>(Userdata);
        TBlock* b = static_cast<TBlock*>(Pointer) - 1;
        b->Prev->Next = b->Next;
        b->Next->Prev = b->Prev;
        a->Live -= sizeof(TBlock) + b->Size;
        std::free(b);
    }
};

namespace {

// Kept out of line: the frame the jump returns to must be this one, which lives through the whole
// parse.
[[gnu::noinline]] GumboOutput* ParseWithin(const TGumboLibrary& Gumbo, TJumpBuffer& Jump, const GumboOptions& Options,
                                           std::string_view Page)
{
    if (VERANDEL_SETJMP(Jump) != 0)
        return nullptr;
    return Gumbo.ParseWithOptions(&Options, Page.data(), Page.size());
}

} // namespace

THtmlTree::THtmlTree(std::string_view Page, const THtmlLimits& Limits) : FArena(new TArena), FPage(Page)
{
    if (Page.size() > Limits.MaxPageBytes) {
        FOutcome = THtmlOutcome::hoTooLarge;
        return;
    }
    const TGumboLibrary* gumbo = GumboLibrary();
    if (!gumbo) {
        FOutcome = THtmlOutcome::hoNoParser;
        return;
    }
    FArena->Limit = std::max(Limits.MaxTreeBytes, sizeof(TBlock));
    FArena->Deadline = std::chrono::steady_clock::now() + Limits.MaxTime;
    GumboOptions options = *gumbo->DefaultOptions;
    options.allocator = &TArena::Allocate;
    options.deallocator = &TArena::Deallocate;
    options.userdata = FArena.get();
    // Errors are of no use here, and unbounded they cost more than the tree.
    options.max_errors = 0;
    GumboOutput* output = ParseWithin(*gumbo, FArena->Jump, options, Page);
    if (!output) {
        FOutcome = FArena->Stop;
        // What the parse held is dropped with the arena.
        FArena.reset(new TArena);
        return;
    }
    FDocument = output->document;
}

THtmlTree::~THtmlTree() = default;

std::string HtmlParserError()
{
    std::string why;
    GumboLibrary(&why);
    return why;
}

} // namespace verandel
