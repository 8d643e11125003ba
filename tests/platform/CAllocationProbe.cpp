// The probe replaces the global operator new and delete of the platform test program (every
// non-aligned form, so allocation and release always pair up, also under the sanitizers).
#include "CAllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// A count rather than a flag, so recording goes on until the last of several overlapping probes is
// gone. They share g_largest, which each new probe sets back to zero.
std::atomic<int> g_armed{0};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t size)
{
    if (g_armed.load(std::memory_order_relaxed) > 0) {
        size_t seen = g_largest.load(std::memory_order_relaxed);
        // A failed exchange reloads `seen`, so the loop ends as soon as another thread has stored
        // a value at least as large, and the maximum is never lowered.
        while (size > seen && !g_largest.compare_exchange_weak(seen, size))
            ;
    }
    // malloc(0) may return null, which AllocateOrThrow would take for exhausted memory, so an
    // empty request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}

} // namespace

CAllocationProbe::CAllocationProbe()
{
    // Cleared before arming; in the other order, an allocation recorded by another thread in
    // between would be lost.
    g_largest = 0;
    ++g_armed;
}

CAllocationProbe::~CAllocationProbe()
{
    --g_armed;
}

size_t CAllocationProbe::Largest() const
{
    return g_largest;
}

void* operator new(size_t size) { return AllocateOrThrow(size); }
void* operator new[](size_t size) { return AllocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
