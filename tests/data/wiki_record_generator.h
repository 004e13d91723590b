#pragma once
// Seeded lists of wiki records for benchmarks and large tests: weapons with
// damage, economy and skill levels, or materials with a type, weight and
// value. The same seed gives the same list.
#include <cstdint>

#include "client/core/json.h"

namespace vardant::test {

Json generate_weapons(int count, uint32_t seed = 7);
Json generate_materials(int count, uint32_t seed = 7);

}  // namespace vardant::test
