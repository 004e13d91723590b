#pragma once
// The inventory tests' web service: the in-process fake on the inventory
// fixtures, settings pointing at it, and the real client on a fixed token.
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"

#include <memory>

namespace vardant::test {

class InventoryService {
public:
    InventoryService();
    ~InventoryService();

    fake::FakeService fake{fake::FakeServiceOptions{inventory_service_fixtures_dir(), true}};
    AppConfig config;
    EventBus bus;
    FixedTokenSource tokens;
    std::shared_ptr<api::VardantClient> client;

    static std::filesystem::path inventory_service_fixtures_dir();
};

}  // namespace vardant::test
