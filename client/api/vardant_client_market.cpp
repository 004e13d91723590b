// The exchange: catalogue, orders, trade requests and prices.
#include "client/api/exchange_catalogue.h"
#include "client/api/json_answer.h"
#include "client/api/url_encoding.h"
#include "client/api/vardant_client.h"
#include "client/core/logger.h"

namespace vardant::api {

using api::encode_path_segment;
using api::HttpBody;
using api::HttpMethod;

namespace {

// The common stem of the order paths below. Being a std::string, it lets the suffixes be joined
// with +.
const std::string kOrders = "/market/exchange/orders";

}  // namespace

// As with get_news, a failure is logged and becomes an empty array, so callers always have a value
// but cannot tell a failed fetch from an empty catalogue.
Json VardantClient::get_exchange_items() {
    api::JsonAnswer answer =
        plain_call(call(HttpMethod::get, "/market/exchange", Access::open, timeouts_.long_transfer, {}));
    if (!answer.value) {
        logger().error("Failed to fetch exchange items: {}", answer.error);
        return Json::array();
    }
    // The parsed reply is handed over by move, which spares a copy of the whole catalogue;
    // answer.value must not be read after this.
    return api::flatten_exchange_catalogue(std::move(*answer.value));
}

// Sends the same request under the same rule as the overload below, but without an element sink.
std::optional<Json> VardantClient::get_my_orders() {
    return value_call(call(HttpMethod::get, kOrders, Access::signed_in, timeouts_.extended, "get my orders"),
                      Rules{.rate_limited = true});
}

// This overload goes through list_call and hands it the sink. A change to the path, access or
// timeout has to be made in both overloads to keep them alike.
std::optional<Json> VardantClient::get_my_orders(const ElementSink& each) {
    return list_call(call(HttpMethod::get, kOrders, Access::signed_in, timeouts_.extended, "get my orders"),
                     Rules{.rate_limited = true}, each);
}

// An open call without the rate_limited rule that the signed-in order calls set; get_user_orders
// follows the same pattern.
std::optional<Json> VardantClient::get_item_orders(const ValueText& item_id) {
    return value_call(call(HttpMethod::get, kOrders + "/item/" + encode_path_segment(item_id.str()),
                           Access::open, timeouts_.extended, "get item orders " + item_id.str()));
}

std::optional<Json> VardantClient::get_user_orders(const ValueText& user_id) {
    return value_call(call(HttpMethod::get, kOrders + "/user/" + encode_path_segment(user_id.str()),
                           Access::open, timeouts_.extended, "get user orders " + user_id.str()));
}

// The order data is sent unchanged, with no field checked here. Creating and editing set
// passes_status, which the other order calls leave at its default.
std::optional<Json> VardantClient::create_order(const Json& data) {
    Call request = call(HttpMethod::post, kOrders, Access::signed_in, timeouts_.extended, "create order");
    request.body = HttpBody::json(data);
    return value_call(request, Rules{.rate_limited = true, .passes_status = true});
}

// Creating posts to the collection path, while editing puts to the path of the single order. The
// id travels only in the path; it is not added to data.
std::optional<Json> VardantClient::edit_order(const ValueText& order_id, const Json& data) {
    Call request = call(HttpMethod::put, kOrders + "/" + encode_path_segment(order_id.str()),
                        Access::signed_in, timeouts_.extended, "edit order " + order_id.str());
    request.body = HttpBody::json(data);
    return value_call(request, Rules{.rate_limited = true, .passes_status = true});
}

// Reports only a bool, through flag_call, so a caller learns whether closing worked but gets no
// reply body.
bool VardantClient::close_order(const ValueText& order_id) {
    return flag_call(call(HttpMethod::del, kOrders + "/" + encode_path_segment(order_id.str()),
                          Access::signed_in, timeouts_.extended, "close order " + order_id.str()),
                     Rules{.rate_limited = true});
}

// One request without a body covers the whole operation; no order ids are sent.
std::optional<Json> VardantClient::bump_all_orders() {
    return value_call(call(HttpMethod::post, kOrders + "/bump-all", Access::signed_in, timeouts_.extended,
                           "bump all orders"),
                      Rules{.rate_limited = true});
}

std::optional<Json> VardantClient::get_trade_requests() {
    return value_call(call(HttpMethod::get, "/market/trade-requests", Access::signed_in, timeouts_.extended,
                           "get trade requests"));
}

// Sets passes_status like create_order but not rate_limited, so the two kinds of creation run
// under different rules.
std::optional<Json> VardantClient::create_trade_request(const ValueText& target_id,
                                                        const std::optional<std::string>& planet,
                                                        const Json& items) {
    Call request = call(HttpMethod::post, "/market/trade-requests", Access::signed_in, timeouts_.extended,
                        "create trade request");
    // All three keys are sent every time. Without a planet the body is {"target_id": "7",
    // "planet": null, "items": ...}, and the id is a JSON string even when it was built from a
    // number. Both branches of the conditional must be Json, because a string and a null have no
    // common type.
    request.body = HttpBody::json(Json{{"target_id", target_id.str()},
                                       {"planet", planet ? Json(*planet) : Json(nullptr)},
                                       {"items", items}});
    return value_call(request, Rules{.passes_status = true});
}

// Cancelling is a POST to a "/cancel" path below the request, not a DELETE as in close_order, and
// it uses the standard timeout instead of the extended one.
bool VardantClient::cancel_trade_request(const ValueText& request_id) {
    return flag_call(call(HttpMethod::post,
                          "/market/trade-requests/" + encode_path_segment(request_id.str()) + "/cancel",
                          Access::signed_in, timeouts_.standard, "cancel trade request " + request_id.str()));
}

std::optional<Json> VardantClient::get_exchange_prices(const ValueText& item_id,
                                                       const ExchangePriceOptions& options) {
    Call request = call(HttpMethod::get, "/market/prices/exchange/" + encode_path_segment(item_id.str()),
                        Access::open, timeouts_.extended, "get exchange prices " + item_id.str());
    // Each option is tested by itself, so an unset one leaves its parameter out instead of sending
    // an empty value. With only period and gender set, the query holds those two in that order;
    // with none set it stays empty.
    if (options.period) request.query.emplace_back("period", *options.period);
    if (options.history) request.query.emplace_back("history", *options.history);
    if (options.gender) request.query.emplace_back("gender", *options.gender);
    return value_call(request);
}

}  // namespace vardant::api
