#include "reader/AllocationBound.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <new>

namespace {

// Signed: a string that the C++ runtime's DLL allocated may be freed here, which takes off
// what was never added (a few bytes; the runaway allocations are the library's, made here).
std::atomic<long long> Held{0};
std::atomic<long long> Bound{std::numeric_limits<long long>::max()};

void* Allocate(std::size_t Size) noexcept
{
    const long long Limit = Bound.load(std::memory_order_relaxed);
    if (Size > std::size_t(Limit) || Held.load(std::memory_order_relaxed) > Limit - (long long)Size)
        return nullptr;
    void* Block = std::malloc(Size ? Size : 1);
    if (Block)
        Held.fetch_add((long long)_msize(Block), std::memory_order_relaxed);
    return Block;
}

void Release(void* Block) noexcept
{
    if (!Block)
        return;
    Held.fetch_sub((long long)_msize(Block), std::memory_order_relaxed);
    std::free(Block);
}

void* AllocateOrThrow(std::size_t Size)
{
    if (void* Block = Allocate(Size))
        return Block;
    throw std::bad_alloc();
}

} // namespace

// The library is linked into this program, so its allocations come here; those inside the
// C++ runtime's DLL keep their allocator.
void* operator new(std::size_t Size)
{
    return AllocateOrThrow(Size);
}
void* operator new[](std::size_t Size)
{
    return AllocateOrThrow(Size);
}
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    return Allocate(Size);
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
    return Allocate(Size);
}
void operator delete(void* Block) noexcept
{
    Release(Block);
}
void operator delete[](void* Block) noexcept
{
    Release(Block);
}
void operator delete(void* Block, std::size_t) noexcept
{
    Release(Block);
}
void operator delete[](void* Block, std::size_t) noexcept
{
    Release(Block);
}
void operator delete(void* Block, const std::nothrow_t&) noexcept
{
    Release(Block);
}
void operator delete[](void* Block, const std::nothrow_t&) noexcept
{
    Release(Block);
}

namespace verandel {

void BoundAllocations(std::size_t Bytes)
{
    Bound.store((long long)Bytes, std::memory_order_relaxed);
}

} // namespace verandel
