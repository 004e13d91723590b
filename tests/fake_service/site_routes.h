#pragma once
// The site API under "/api", from the fixtures in "site/". Each area keeps
// what the client wrote (skills, preferences, loadouts) for its next read.
#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

void add_site_routes(FakeService& service);

void add_site_account_routes(FakeService& service);
void add_site_market_routes(FakeService& service);
void add_site_feed_routes(FakeService& service);

// A signed-in route with its scope ("" for any live token).
RouteSpec signed_route(std::string method, std::string pattern, std::string scope, RouteHandler handler);

// The time the fake stamps on what it stores.
inline constexpr const char* kFakeNow = "2024-01-01T00:00:00Z";

}  // namespace vardant::fake
