// The exchange: catalogue, order books, the user's orders, trade requests, prices.
#include <atomic>
#include <memory>

#include "tests/fake_service/route_helpers.h"
#include "tests/fake_service/site_routes.h"

namespace vardant::fake {

namespace {

const std::string kOrders = "/api/market/exchange/orders";

struct MarketState {
    std::atomic<int64_t> next_id{5000};
};

bool is_known_order(const FakeService& service, const std::string& id) {
    for (const auto& order : fixture_or(service, "site/my_orders", Json::array())) {
        const Json& order_id = order.value("id", Json(nullptr));
        if ((order_id.is_string() ? order_id.get<std::string>() : order_id.dump()) == id) return true;
    }
    return false;
}

std::vector<FieldSpec> order_fields(bool with_identity) {
    std::vector<FieldSpec> fields;
    if (with_identity) fields = {{"type", FieldType::text}, {"item_id", FieldType::integer}};
    fields.insert(fields.end(), {{"markup", FieldType::number},
                                 {"quantity", FieldType::integer},
                                 {"planet", FieldType::text},
                                 {"details", FieldType::any},
                                 {"min_quantity", FieldType::integer, false}});
    return fields;
}

void add_order_routes(FakeService& service, const std::shared_ptr<MarketState>& state) {
    service.add_route(signed_route("GET", kOrders, "exchange:read",
                                   answer_fixture(service, "site/my_orders", Json::array())));
    service.add_route(
        route("GET", kOrders + "/item/{item_id}", Access::open, [&service](const RouteCall& call) {
            Json book = fixture_member(service, "site/item_orders", call.param("item_id"));
            return Reply::json(book.is_null() ? Json{{"buy", Json::array()}, {"sell", Json::array()}} : book);
        }));
    service.add_route(
        route("GET", kOrders + "/user/{user_id}", Access::open, [&service](const RouteCall& call) {
            Json orders = fixture_member(service, "site/user_orders", call.param("user_id"));
            return Reply::json(orders.is_null() ? Json::array() : orders);
        }));

    auto create = signed_route("POST", kOrders, "exchange:write", [state](const RouteCall& call) {
        const std::string type = call.body["type"].get<std::string>();
        if (type != "BUY" && type != "SELL") return Reply::error(400, "type must be BUY or SELL");
        Json order = Json{{"id", state->next_id++}};
        for (const auto& [key, value] : call.body.items()) order[key] = value;
        order["state"] = "active";
        order["bumped_at"] = kFakeNow;
        return Reply::json(order, 201);
    });
    create.body = BodyKind::json;
    create.fields = order_fields(true);
    service.add_route(create);

    auto edit = signed_route("PUT", kOrders + "/{id}", "exchange:write", [&service](const RouteCall& call) {
        if (!is_known_order(service, call.param("id"))) return Reply::error(404, "order not found");
        Json order = Json{{"id", call.param("id")}};
        for (const auto& [key, value] : call.body.items()) order[key] = value;
        order["state"] = "active";
        order["bumped_at"] = kFakeNow;
        return Reply::json(order);
    });
    edit.body = BodyKind::json;
    edit.fields = order_fields(false);
    service.add_route(edit);

    service.add_route(signed_route("DELETE", kOrders + "/{id}", "exchange:write",
                                   [](const RouteCall&) { return Reply::no_content(); }));
    service.add_route(
        signed_route("POST", kOrders + "/bump-all", "exchange:write", [&service](const RouteCall&) {
            return Reply::json(Json{{"bumped", fixture_or(service, "site/my_orders", Json::array()).size()}});
        }));
}

void add_trade_request_routes(FakeService& service, const std::shared_ptr<MarketState>& state) {
    const std::string base = "/api/market/trade-requests";
    service.add_route(signed_route("GET", base, "exchange:read",
                                   answer_fixture(service, "site/trade_requests", Json::array())));
    auto create = signed_route("POST", base, "exchange:write", [state](const RouteCall& call) {
        static const std::vector<std::string> kItemKeys = {"offer_id", "item_id", "item_name",
                                                           "quantity", "markup",  "side"};
        for (const auto& item : call.body["items"]) {
            if (!item.is_object()) return Reply::error(400, "items must be objects");
            for (const auto& [key, value] : item.items()) {
                if (std::find(kItemKeys.begin(), kItemKeys.end(), key) == kItemKeys.end()) {
                    return Reply::error(400, "unknown item member " + key);
                }
            }
        }
        return Reply::json(Json{{"id", state->next_id++}, {"isNew", true}}, 201);
    });
    create.body = BodyKind::json;
    create.fields = {
        {"target_id", FieldType::text}, {"planet", FieldType::text_or_null}, {"items", FieldType::array}};
    service.add_route(create);
    service.add_route(signed_route("POST", base + "/{id}/cancel", "exchange:write",
                                   [](const RouteCall&) { return Reply::no_content(); }));
}

}  // namespace

void add_site_market_routes(FakeService& service) {
    auto state = std::make_shared<MarketState>();
    service.add_route(route("GET", "/api/market/exchange", Access::open,
                            answer_fixture(service, "site/exchange", Json::object())));
    add_order_routes(service, state);
    add_trade_request_routes(service, state);
    auto prices = route("GET", "/api/market/prices/exchange/{item_id}", Access::open,
                        answer_member(service, "site/prices", "item_id", "item"));
    prices.query = {{"period"}, {"history"}, {"gender"}};
    service.add_route(prices);
}

}  // namespace vardant::fake
