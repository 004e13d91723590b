#pragma once
// Made-up exchange data at any size, the same for the same seed: a flat list
// of slim items with a mix of the types whose rules differ, and orders on
// them. For tests, benchmarks and tools (no GoogleTest here).
#include <cstdint>
#include <vector>

#include "client/core/json.h"

namespace vardant::test {

// `count` slim items with ids 1 .. count.
Json generate_exchange_catalogue(int count, uint32_t seed);
// `count` orders on items drawn from `item_ids`, bumped up to 40 days before
// 2024-01-01T00:00:00Z.
Json generate_orders(int count, const std::vector<int64_t>& item_ids, uint32_t seed);

}  // namespace vardant::test
