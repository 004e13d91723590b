#pragma once
// A seeded inventory for benchmarks and large tests: `rows` server rows over
// `items` slim catalogue items, kept in containers up to five levels deep; a
// tenth is carried (no container), a twentieth has no catalogue match (item
// id 0) and every fiftieth catalogue item has a custom markup.
#include "client/core/json.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace vardant::test {

struct GeneratedInventory {
    Json rows = Json::array();     // as GET /api/users/inventory answers
    Json slims = Json::array();    // the flat slim catalogue
    Json markups = Json::array();  // as GET /api/users/inventory/markups answers
};

GeneratedInventory generate_inventory(int rows, int items, uint32_t seed = 1);

}  // namespace vardant::test
