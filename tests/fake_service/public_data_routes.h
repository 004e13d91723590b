#pragma once
#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

// The public data API under "/pub", from the fixtures in "pub/".
void add_public_data_routes(FakeService& service);

// The category lists without arguments (the paths after "/pub/").
const std::vector<std::string>& public_data_categories();

}  // namespace vardant::fake
