#pragma once
// The inventory fixture valued as the page values it: the service's rows,
// catalogue and markups read from tests/fixtures/inventory/service.
#include "client/core/inventory_utils.h"
#include "client/core/json.h"

#include <vector>

namespace vardant::test {

// tests/fixtures/inventory/service
std::filesystem::path inventory_service_fixtures();

struct WorkedExample {
    inventory_utils::SlimLookup slims;
    inventory_utils::MarkupLookup markups;
    std::vector<Json> enriched;  // in the fixture's order
};

WorkedExample worked_example();

}  // namespace vardant::test
