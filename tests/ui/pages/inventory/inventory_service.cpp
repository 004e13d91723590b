/*
 * Starts the fake first and copies its base URLs into the config, then builds the client from that
 * config.
 */
#include "tests/ui/pages/inventory/inventory_service.h"

#include "tests/ui/pages/inventory/worked_example.h"

namespace vardant::test {

std::filesystem::path InventoryService::inventory_service_fixtures_dir() {
    return inventory_service_fixtures();
}

InventoryService::InventoryService() {
    fake.start();
    fake.add_token(kTestToken);
    config.set_api_base_url(fake.public_base());
    config.set_vardant_base_url(fake.site_base());
    client = std::make_shared<api::VardantClient>(config, tokens, &bus);
}

InventoryService::~InventoryService() {
    // The owner's reference goes first, while the fake still runs.
    client.reset();
    fake.stop();
}

}  // namespace vardant::test
