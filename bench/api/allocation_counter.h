#pragma once
// Counts heap allocations and tracks the peak of live heap bytes, through the
// global allocation functions of the benchmark executable.
#include <cstddef>
#include <cstdint>

namespace vardant::bench {

struct AllocationStats {
    uint64_t count;
    uint64_t live_bytes;
    uint64_t peak_bytes;
};

AllocationStats allocation_stats();
// Starts a new peak from the bytes live now.
void reset_peak();

}  // namespace vardant::bench
