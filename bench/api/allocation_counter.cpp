/*
 * Replaces the global operator new and delete with versions over malloc and free that keep three
 * process-wide atomic counters. Both sides size a block with malloc_usable_size, so the live total
 * can go down again without a stored size. A measurement calls reset_peak first and reads
 * allocation_stats afterwards.
 */
#include "bench/api/allocation_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace vardant::bench {

namespace {

std::atomic<uint64_t> g_count{0};
std::atomic<uint64_t> g_live{0};
std::atomic<uint64_t> g_peak{0};

void* allocate(std::size_t size) {
    // malloc(0) may return null, which the next line would take for exhausted memory; one byte
    // gives a real pointer.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    g_count.fetch_add(1, std::memory_order_relaxed);
    const uint64_t live =
        g_live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    uint64_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends when live is stored or when another thread
    // has already recorded a value at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) {
    if (p == nullptr) return;
    g_live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

// Three separate loads, so the figures can be from slightly different moments while other threads
// allocate.
AllocationStats allocation_stats() { return {g_count.load(), g_live.load(), g_peak.load()}; }

void reset_peak() { g_peak.store(g_live.load()); }

}  // namespace vardant::bench

void* operator new(std::size_t size) { return vardant::bench::allocate(size); }
void* operator new[](std::size_t size) { return vardant::bench::allocate(size); }
void operator delete(void* p) noexcept { vardant::bench::release(p); }
void operator delete[](void* p) noexcept { vardant::bench::release(p); }
void operator delete(void* p, std::size_t) noexcept { vardant::bench::release(p); }
void operator delete[](void* p, std::size_t) noexcept { vardant::bench::release(p); }
