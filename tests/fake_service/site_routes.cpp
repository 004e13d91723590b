/*
 * Fills a FakeService with its standard routes in five groups, the site group being split again
 * into account, market and feed routes, and builds the signed-in, scoped route specs.
 */
#include "tests/fake_service/site_routes.h"

#include "tests/fake_service/map_image_routes.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/fake_service/picture_routes.h"
#include "tests/fake_service/public_data_routes.h"
#include "tests/fake_service/route_helpers.h"

namespace vardant::fake {

RouteSpec signed_route(std::string method, std::string pattern, std::string scope, RouteHandler handler) {
    // The call to route() passes no scope, so the scope is set on the spec it returns.
    RouteSpec definition =
        route(std::move(method), std::move(pattern), Access::signed_in, std::move(handler));
    definition.scope = std::move(scope);
    return definition;
}

void add_site_routes(FakeService& service) {
    add_site_account_routes(service);
    add_site_market_routes(service);
    add_site_feed_routes(service);
}

void add_standard_routes(FakeService& service) {
    add_public_data_routes(service);
    add_site_routes(service);
    add_oauth_routes(service);
    add_picture_routes(service);
    add_map_image_routes(service);
}

}  // namespace vardant::fake
