#include "tests/support/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The test program's operators new and delete (single and array, throwing and not): malloc and free, with the
// largest request noted while a probe lives, and requests above its limit refused. Aligned forms are left to the
// library; they pair among themselves.

namespace {
std::atomic<int> g_probes{0};
std::atomic<std::size_t> g_largest{0};
std::atomic<std::size_t> g_refuseAbove{0}; // 0: no limit

void* allocate(std::size_t size) noexcept {
    if (g_probes.load(std::memory_order_relaxed) > 0) {
        std::size_t seen = g_largest.load(std::memory_order_relaxed);
        while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
        const std::size_t limit = g_refuseAbove.load(std::memory_order_relaxed);
        if (limit > 0 && size > limit)
            return nullptr;
    }
    return std::malloc(size ? size : 1);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

AllocationProbe::AllocationProbe(std::size_t refuseAbove) {
    g_largest = 0;
    g_refuseAbove = refuseAbove;
    ++g_probes;
}

AllocationProbe::~AllocationProbe() {
    g_refuseAbove = 0;
    --g_probes;
}

std::size_t AllocationProbe::largest() const {
    return g_largest.load();
}
