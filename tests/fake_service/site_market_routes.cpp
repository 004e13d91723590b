// The exchange: catalogue, order books, the user's orders, trade requests,
// prices. The user's orders and trade requests are kept: seeded from
// "site/my_orders" and "site/trade_requests", changed by the writes, read
// back by the next GET. A control route adds a request from another player.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "client/api/exchange_catalogue.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/fake_service/site_routes.h"

namespace vardant::fake {

namespace {

const std::string kOrders = "/api/market/exchange/orders";
const std::string kTradeRequests = "/api/market/trade-requests";

// One instance is shared by the order and trade request handlers, each holding a shared_ptr copy
// that keeps it alive. The mutex guards every other member.
struct MarketState {
    std::mutex mutex;
    // Orders and trade requests draw from this one counter, so an order 5000 may be followed by a
    // request 5001. Seeded order ids should stay clear of these numbers, since find_order stops at
    // the first match.
    int64_t next_id = 5000;
    bool seeded = false;
    Json orders;
    Json trade_requests;
};

// Under the state's lock.
void seed(const FakeService& service, MarketState& state) {
    // Seeding happens in the first handler that needs the state, not at registration. Later calls
    // must return here, or they would overwrite the changes made by earlier writes.
    if (state.seeded) return;
    state.seeded = true;
    state.orders = fixture_or(service, "site/my_orders", Json::array());
    state.trade_requests = fixture_or(service, "site/trade_requests", Json::array());
}

// Dumping a string would keep its quotes, so strings are taken as they are. The number 7 and the
// string "7" both give the text 7, which lets path parameters match either form.
std::string id_text(const Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// The pointer leads into state.orders, so use it only under the lock and before anything is
// appended, as a push_back may move the elements. Null means no order has that id.
Json* find_order(MarketState& state, const std::string& id) {
    for (Json& order : state.orders) {
        if (order.is_object() && id_text(order.value("id", Json(nullptr))) == id) return &order;
    }
    return nullptr;
}

// A user id in its JSON form: a number when it reads as one.
Json user_id_value(const std::string& text) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which is no
    // integer and so falls back to the text. "42" becomes the number 42, while "4.5" and "abc"
    // stay strings.
    const Json value = Json::parse(text, nullptr, false);
    return value.is_number_integer() ? value : Json(text);
}

// Ids compare as JSON values, so the type counts: the number 12 does not match the string "12".
bool in_catalogue(const FakeService& service, const Json& item_id) {
    const Json items = api::flatten_exchange_catalogue(fixture_or(service, "site/exchange", Json::object()));
    return std::any_of(items.begin(), items.end(), [&](const Json& item) {
        return item.is_object() && item.value("i", Json()) == item_id;
    });
}

// The refusal of an order body, if any.
std::optional<Reply> refuse_order(const FakeService& service, const Json& body) {
    // Create and edit share these checks, so each one first asks whether the member is there;
    // indexing a const Json with a missing key is undefined. An absent or null details passes.
    if (body.contains("details") && !body["details"].is_object() && !body["details"].is_null())
        return Reply::error(400, "details must be an object or null");
    if (body.contains("quantity") && body["quantity"].get<int64_t>() < 1)
        return Reply::error(400, "quantity must be at least 1");
    // Both members must be in the body for this comparison. A quantity of 10 with a min_quantity
    // of 12 is refused, while equal values pass.
    if (body.contains("min_quantity") && body.contains("quantity") &&
        body["min_quantity"].get<int64_t>() > body["quantity"].get<int64_t>())
        return Reply::error(400, "min_quantity must not exceed quantity");
    if (body.contains("item_id") && !in_catalogue(service, body["item_id"]))
        return Reply::error(404, "item not found");
    return std::nullopt;
}

// The book order a trade entry answers, or the refusal.
std::variant<Json, Reply> answered_offer(const FakeService& service, const Json& entry) {
    static const std::vector<std::string> kItemKeys = {"offer_id", "item_id", "item_name",
                                                       "quantity", "markup",  "side"};
    if (!entry.is_object()) return Reply::error(400, "items must be objects");
    for (const auto& [key, value] : entry.items()) {
        // One unlisted key refuses the entry before any offer is looked up.
        if (std::find(kItemKeys.begin(), kItemKeys.end(), key) == kItemKeys.end())
            return Reply::error(400, "unknown item member " + key);
    }
    // id_text lets the entry give item_id as a number or a string. Without a book for the item,
    // both sides are skipped below and the answer is 404.
    const Json book = fixture_member(service, "site/item_orders", id_text(entry.value("item_id", Json())));
    const Json offer_id = entry.value("offer_id", Json());
    for (const char* side : {"buy", "sell"}) {
        if (!book.is_object() || !book.contains(side)) continue;
        for (const Json& order : book[side]) {
            // Unlike the item id, the offer id must match in type as well as value.
            if (!order.is_object() || order.value("id", Json()) != offer_id) continue;
            // The book names its sides in lower case and the entry in upper case, hence the
            // mapping. An entry without a side is null here, matches neither and gets 400.
            if (entry.value("side", Json()) != (side == std::string("buy") ? "BUY" : "SELL"))
                return Reply::error(400, "side does not match the offer");
            const Json quantity = entry.value("quantity", Json());
            const Json min = order.value("min_quantity", Json());
            // An offer with min_quantity 5 and quantity 20 takes 5 to 20. Without a minimum the
            // range starts at 1, and without a quantity it ends at 1.
            const int64_t lowest = std::max<int64_t>(1, min.is_number_integer() ? min.get<int64_t>() : 0);
            const int64_t highest = order.value("quantity", Json(1)).get<int64_t>();
            if (!quantity.is_number_integer() || quantity.get<int64_t>() < lowest ||
                quantity.get<int64_t>() > highest)
                return Reply::error(400, "quantity out of the offer's range");
            return order;
        }
    }
    return Reply::error(404, "offer not found");
}

// Create passes true to put type and item_id in front of the shared fields; edit passes false, so
// its list lacks them.
std::vector<FieldSpec> order_fields(bool with_identity) {
    std::vector<FieldSpec> fields;
    if (with_identity) fields = {{"type", FieldType::text}, {"item_id", FieldType::integer}};
    fields.insert(fields.end(), {{"markup", FieldType::number},
                                 {"quantity", FieldType::integer},
                                 {"planet", FieldType::text_or_null},
                                 {"details", FieldType::any},
                                 {"min_quantity", FieldType::integer, false}});
    return fields;
}

void add_order_routes(FakeService& service, const std::shared_ptr<MarketState>& state) {
    service.add_route(signed_route("GET", kOrders, "exchange:read", [&service, state](const RouteCall&) {
        std::lock_guard lock(state->mutex);
        seed(service, *state);
        return Reply::json(state->orders);
    }));
    service.add_route(
        route("GET", kOrders + "/item/{item_id}", Access::open, [&service](const RouteCall& call) {
            Json book = fixture_member(service, "site/item_orders", call.param("item_id"));
            // An item without a book still gets both sides as empty arrays, so a client can loop
            // over them without a null check.
            return Reply::json(book.is_null() ? Json{{"buy", Json::array()}, {"sell", Json::array()}} : book);
        }));
    service.add_route(
        route("GET", kOrders + "/user/{user_id}", Access::open, [&service](const RouteCall& call) {
            Json orders = fixture_member(service, "site/user_orders", call.param("user_id"));
            return Reply::json(orders.is_null() ? Json::array() : orders);
        }));

    auto create = signed_route("POST", kOrders, "exchange:write", [&service, state](const RouteCall& call) {
        const std::string type = call.body["type"].get<std::string>();
        if (type != "BUY" && type != "SELL") return Reply::error(400, "type must be BUY or SELL");
        // The checks read only the body and fixtures, so they run before the lock, and a refused
        // order uses up no id.
        if (auto refusal = refuse_order(service, call.body)) return *refusal;
        std::lock_guard lock(state->mutex);
        seed(service, *state);
        Json order = Json{{"id", state->next_id++}};
        // The body is copied before user_id, state and the two times are set, so the service's
        // values win over any the body carries for them.
        for (const auto& [key, value] : call.body.items()) order[key] = value;
        order["user_id"] = user_id_value(call.user_id);
        order["state"] = "active";
        order["bumped_at"] = kFakeNow;
        order["updated"] = kFakeNow;
        state->orders.push_back(order);
        return Reply::json(order, 201);
    });
    create.body = BodyKind::json;
    create.fields = order_fields(true);
    service.add_route(create);

    auto edit =
        signed_route("PUT", kOrders + "/{id}", "exchange:write", [&service, state](const RouteCall& call) {
            if (auto refusal = refuse_order(service, call.body)) return *refusal;
            std::lock_guard lock(state->mutex);
            seed(service, *state);
            Json* order = find_order(*state, call.param("id"));
            if (!order) return Reply::error(404, "order not found");
            // Members missing from the body keep their stored values. The state is then set to
            // active, so editing a closed order opens it again.
            for (const auto& [key, value] : call.body.items()) (*order)[key] = value;
            (*order)["state"] = "active";
            (*order)["bumped_at"] = kFakeNow;
            (*order)["updated"] = kFakeNow;
            return Reply::json(*order);
        });
    edit.body = BodyKind::json;
    edit.fields = order_fields(false);
    service.add_route(edit);

    service.add_route(
        signed_route("DELETE", kOrders + "/{id}", "exchange:write", [&service, state](const RouteCall& call) {
            std::lock_guard lock(state->mutex);
            seed(service, *state);
            // Deleting only marks the order as closed. It stays in the list, so the next GET still
            // shows it, a second delete also finds it, and bump-all passes over it.
            Json* order = find_order(*state, call.param("id"));
            if (!order) return Reply::error(404, "order not found");
            (*order)["state"] = "closed";
            return Reply::no_content();
        }));
    service.add_route(
        signed_route("POST", kOrders + "/bump-all", "exchange:write", [&service, state](const RouteCall&) {
            std::lock_guard lock(state->mutex);
            seed(service, *state);
            int bumped = 0;
            for (Json& order : state->orders) {
                // An order without a state counts as open. With three orders, one of them closed,
                // the reply says 2.
                if (!order.is_object() || order.value("state", Json()) == "closed") continue;
                order["bumped_at"] = kFakeNow;
                order["updated"] = kFakeNow;
                ++bumped;
            }
            return Reply::json(Json{{"bumped", bumped}});
        }));
}

// Under the state's lock.
Json add_trade_request(MarketState& state, Json partner_name, Json partner_id, Json item_count) {
    // The caller must have seeded the state first, or the later seeding would replace the list and
    // lose this request.
    Json request = {{"id", state.next_id++},
                    {"partner_name", std::move(partner_name)},
                    {"partner_id", std::move(partner_id)},
                    {"item_count", std::move(item_count)},
                    {"status", "pending"},
                    {"created_at", kFakeNow}};
    // The list gets its own copy, so what a caller adds to the returned request does not reach the
    // stored one.
    state.trade_requests.push_back(request);
    return request;
}

void add_trade_request_routes(FakeService& service, const std::shared_ptr<MarketState>& state) {
    service.add_route(
        signed_route("GET", kTradeRequests, "exchange:read", [&service, state](const RouteCall&) {
            std::lock_guard lock(state->mutex);
            seed(service, *state);
            return Reply::json(state->trade_requests);
        }));
    auto create =
        signed_route("POST", kTradeRequests, "exchange:write", [&service, state](const RouteCall& call) {
            const Json& items = call.body["items"];
            Json seller;
            // Every entry is checked before the state is touched, so one bad entry refuses the
            // whole request and nothing is stored.
            for (const auto& entry : items) {
                auto offer = answered_offer(service, entry);
                if (auto* refusal = std::get_if<Reply>(&offer)) return *refusal;
                // The first offer that has a seller_name sets the partner's name; later offers
                // cannot replace it.
                if (seller.is_null()) seller = std::get<Json>(offer).value("seller_name", Json());
            }
            const std::string target = call.body["target_id"].get<std::string>();
            std::lock_guard lock(state->mutex);
            seed(service, *state);
            // When no seller name was found, as with an empty items list, target "42" gives the
            // name "User 42" and the numeric partner id 42.
            Json request = add_trade_request(*state, seller.is_string() ? seller : Json("User " + target),
                                             user_id_value(target), items.size());
            // Only the reply carries this mark; a later GET returns the stored request without it.
            request["isNew"] = true;
            return Reply::json(request, 201);
        });
    create.body = BodyKind::json;
    create.fields = {
        {"target_id", FieldType::text}, {"planet", FieldType::text_or_null}, {"items", FieldType::array}};
    service.add_route(create);
    service.add_route(signed_route("POST", kTradeRequests + "/{id}/cancel", "exchange:write",
                                   [](const RouteCall&) { return Reply::no_content(); }));

    // Control: a request from another player.
    auto arrive = route(
        "POST", "/__fake/market/trade-requests", Access::open, [&service, state](const RouteCall& call) {
            std::lock_guard lock(state->mutex);
            seed(service, *state);
            // This shares the list and id counter with the signed routes, so the user's next GET
            // shows the new request. The partner_id is stored in the form it was sent, without the
            // conversion used for target_id.
            return Reply::json(add_trade_request(*state, call.body["partner_name"], call.body["partner_id"],
                                                 call.body["item_count"]),
                               201);
        });
    arrive.body = BodyKind::json;
    arrive.fields = {{"partner_name", FieldType::text},
                     {"partner_id", FieldType::any},
                     {"item_count", FieldType::integer}};
    service.add_route(arrive);
}

}  // namespace

void add_site_market_routes(FakeService& service) {
    // Each call makes a fresh state, so two services never share orders. Both groups below must
    // get this same one, as they share the lock, the seeding and the ids.
    auto state = std::make_shared<MarketState>();
    // This serves the same fixture that in_catalogue searches, so the catalogue a client sees is
    // the one its orders are checked against.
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
