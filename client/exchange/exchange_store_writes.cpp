// The store's writes: each on its own "exchange-write" thread, each reporting
// once through its callback on the GUI thread, none retried.
#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/logger.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/exchange_store_log.h"

namespace vardant::exchange {

namespace {

// A non-empty reply means done.
bool without_data(const std::optional<Json>& reply) {
    // An absent reply, JSON null, {} and [] all count as no data. Scalars count as data whatever
    // their value, so false and 0 would pass as success.
    return !reply || reply->is_null() || ((reply->is_object() || reply->is_array()) && reply->empty());
}

// Lets a client call that answers with a bool use the same check as the others: true becomes a
// JSON true, and false becomes an absent reply, which finish_write reports with without_data_text.
std::optional<Json> flag_reply(bool done) { return done ? std::optional<Json>(true) : std::nullopt; }

}  // namespace

// Settles a write in one of three ways, tested in this order: failure, reply without data,
// success. Only a failure is logged here, and only a success starts the reload.
void ExchangeStore::finish_write(const Outcome& outcome, const WriteCallback& callback,
                                 const std::string& failure_log, void (ExchangeStore::*reload)(),
                                 std::optional<Json> success_reply, const char* without_data_text) {
    if (outcome.failure) {
        if (!failure_log.empty()) exchange_store_log().error("{}: {}", failure_log, *outcome.failure);
        if (callback) callback(false, Json(*outcome.failure));
        return;
    }
    if (without_data(outcome.reply)) {
        if (callback) callback(false, Json(without_data_text));
        return;
    }
    // Sign-in is checked when the answer arrives, not when the write began. The reload is called
    // before the callback, so the callback can't count on the lists being as they were.
    if (signed_in()) (this->*reload)();
    // A fixed success_reply replaces replies that tell the caller little, such as the bare true
    // from flag_reply.
    if (callback) callback(true, success_reply ? *success_reply : *outcome.reply);
}

// The common path of the writes. The call runs on another thread, so it must own what it uses; the
// callers capture copies for that reason. without_data_text is held as a bare pointer until the
// answer comes, so it must live that long, as a string literal does.
void ExchangeStore::write(const char* what, Call call, WriteCallback callback, std::string failure_log,
                          void (ExchangeStore::*reload)(), std::optional<Json> success_reply,
                          const char* without_data_text) {
    // Without a client the callback runs right here, before write returns. The log line falls back
    // to the operation's name when failure_log is empty.
    if (!client_) {
        exchange_store_log().error("{}: no web client", failure_log.empty() ? what : failure_log);
        if (callback) callback(false, Json("No response from server"));
        return;
    }
    run("exchange-write", std::move(call),
        [callback = std::move(callback), failure_log = std::move(failure_log), reload,
         success_reply = std::move(success_reply), without_data_text](ExchangeStore& store, Outcome outcome) {
            store.finish_write(outcome, callback, failure_log, reload, success_reply, without_data_text);
        });
}

void ExchangeStore::create_order(const Json& data, WriteCallback callback) {
    write(
        "create order", [data](api::VardantClient& client) { return client.create_order(data); },
        std::move(callback), "Failed to create order", &ExchangeStore::load_my_orders);
}

void ExchangeStore::edit_order(const api::ValueText& order_id, const Json& data, WriteCallback callback) {
    write(
        "edit order",
        [id = order_id, data](api::VardantClient& client) { return client.edit_order(id, data); },
        std::move(callback), "Failed to edit order " + order_id.str(), &ExchangeStore::load_my_orders);
}

// A false from the client reaches the callback as "Failed to close order" without a log line,
// while a failure is logged and passes on its own text.
void ExchangeStore::close_order(const api::ValueText& order_id, WriteCallback callback) {
    write(
        "close order",
        [id = order_id](api::VardantClient& client) { return flag_reply(client.close_order(id)); },
        std::move(callback), "Failed to close order " + order_id.str(), &ExchangeStore::load_my_orders,
        Json("Order closed"), "Failed to close order");
}

// Sends the order's current values again as an edit, so logging and reload are those of
// edit_order. The order must be in the loaded my_orders_ list; otherwise the callback gets "Order
// not found" and no request is made.
void ExchangeStore::bump_order(const api::ValueText& order_id, WriteCallback callback) {
    const JsonRecords& orders = my_orders_->orders;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (!orders[i].is_object() ||
            api::ValueText(orders[i].member("id").to_json()).str() != order_id.str())
            continue;
        const Json order = orders.to_json(i);
        // The defaults fill in missing keys only; a key that holds null stays null. An order with
        // just quantity 5 and min_quantity 0 gives quantity 5, markup 0, planet null and details
        // null, with min_quantity left out by the check below.
        Json data = {{"quantity", order.value("quantity", Json(1))},
                     {"markup", order.value("markup", Json(0))},
                     {"planet", order.value("planet", Json(nullptr))},
                     {"details", order.value("details", Json(nullptr))}};
        const Json min_quantity = order.value("min_quantity", Json(nullptr));
        if (min_quantity.is_number() && min_quantity != 0) data["min_quantity"] = min_quantity;
        edit_order(order_id, data, std::move(callback));
        return;
    }
    if (callback) callback(false, Json("Order not found"));
}

void ExchangeStore::bump_all_orders(WriteCallback callback) {
    write(
        "bump all orders", [](api::VardantClient& client) { return client.bump_all_orders(); },
        std::move(callback), "Failed to bump all orders", &ExchangeStore::load_my_orders);
}

// Builds a list of one item from someone's order: its id becomes offer_id, its type becomes side
// and its user_id the addressee, while quantity comes from the caller. Success reloads the trade
// requests, not the orders.
void ExchangeStore::create_trade_request(const Json& order, int64_t quantity, WriteCallback callback) {
    const Json& item_id = order.is_object() ? order.value("item_id", Json(nullptr)) : Json(nullptr);
    std::string item_name = text_member(order, "_item_name");
    if (item_name.empty()) item_name = "Item #" + text_member(order, "item_id");
    const Json items = Json::array({Json{{"offer_id", order.value("id", Json(nullptr))},
                                         {"item_id", item_id},
                                         {"item_name", item_name},
                                         {"quantity", quantity},
                                         {"markup", order.value("markup", Json(nullptr))},
                                         {"side", order.value("type", Json(nullptr))}}});
    const Json& planet_value = order.value("planet", Json(nullptr));
    std::optional<std::string> planet;
    // A planet that is missing, null or not a string is passed on as no planet.
    if (planet_value.is_string()) planet = planet_value.get<std::string>();
    const api::ValueText target(order.value("user_id", Json(nullptr)));
    write(
        "create trade request",
        [target, planet, items](api::VardantClient& client) {
            return client.create_trade_request(target, planet, items);
        },
        std::move(callback), "Failed to create trade request", &ExchangeStore::load_trade_requests);
}

// The empty failure_log keeps finish_write from logging a failure, so its text reaches the
// callback alone.
void ExchangeStore::cancel_trade_request(const api::ValueText& request_id, WriteCallback callback) {
    write(
        "cancel trade request",
        [id = request_id](api::VardantClient& client) { return flag_reply(client.cancel_trade_request(id)); },
        std::move(callback), "", &ExchangeStore::load_trade_requests, Json("Cancelled"), "Failed");
}

}  // namespace vardant::exchange
