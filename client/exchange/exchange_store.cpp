/*
 * Fills the shared exchange cache from the web client and refreshes the user's lists by timer. A
 * load goes through run(), which calls the client and does the heavy preparation on a worker
 * thread, then posts an Outcome to the GUI thread, where the apply step swaps the cached data and
 * emits the change signal. The cache members belong to the GUI thread; workers get shared pointers
 * to finished lists captured beforehand, which is why lists are replaced and not edited. Orders
 * depend on the catalogue they were enriched against, so whichever of the two arrives later sets
 * off a new enrichment.
 */
#include "client/exchange/exchange_store.h"
#include "client/exchange/exchange_store_log.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "client/api/api_events.h"
#include "client/api/call_failure.h"
#include "client/api/vardant_client.h"
#include "client/core/clock.h"
#include "client/core/event_bus.h"
#include "client/core/failure_text.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/release_elsewhere.h"
#include "client/core/thread.h"

namespace vardant::exchange {

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The records of a list the service answered; anything else in it is left out.
Json records_of(const Json& value, std::string_view list_name) {
    return object_elements(value, list_name, exchange_store_log());
}

Json records_of(Json&& value, std::string_view list_name) {
    return object_elements(std::move(value), list_name, exchange_store_log());
}

// A missing member gives an empty array, so a reply with just "buy" still makes a book, with an
// empty sell side.
Json member_records(const Json& record, const char* key, std::string_view list_name) {
    const Json* member = find_member(record, key);
    return member ? records_of(*member, list_name) : Json::array();
}

// One flag for each item: item 42 loads under "item_orders_42", so its progress does not hide that
// of item 43.
std::string item_orders_key(int64_t item_id) { return "item_orders_" + std::to_string(item_id); }

}  // namespace

std::string exchange_failure_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const api::HttpStatusError& error) {
        // With exceptions off, a body that is no JSON parses to a discarded value, for which
        // is_object() is false. An HTML error page thus ends in the "HTTP 502: Bad Gateway" form
        // and does not throw out of this handler.
        const Json body = Json::parse(error.body(), nullptr, /*allow_exceptions*/ false);
        if (body.is_object()) return text_member(body, "error", error.what());
        return "HTTP " + std::to_string(error.status()) + ": " + error.reason();
    } catch (...) {
        // Works on the exception being handled, so it has to be called inside the catch block.
        return current_failure_text();
    }
}

// The three lists start as empty objects and not as null pointers, because the accessors
// dereference them before the first load. The timers get their periods here but stand still until
// start_polling(). A clock given in the options is kept by reference and must outlive the store.
ExchangeStore::ExchangeStore(std::shared_ptr<api::VardantClient> vardant_client, EventBus* event_bus,
                             ExchangeStoreOptions options)
    : client_(std::move(vardant_client)),
      bus_(event_bus),
      clock_(options.clock ? *options.clock : system_clock()),
      catalogue_(
          std::make_shared<const Catalogue>(Catalogue{std::make_shared<const Json>(Json::array()), {}})),
      my_orders_(std::make_shared<const order_utils::KeyedOrders>()),
      inventory_(std::make_shared<const JsonRecords>()),
      trade_requests_(Json::array()) {
    prepare_gui_handoff();
    orders_timer_.setInterval(options.timing.orders);
    inventory_timer_.setInterval(options.timing.inventory);
    trades_timer_.setInterval(options.timing.trades);
    connect(&orders_timer_, &QTimer::timeout, this, [this] { load_my_orders(); });
    connect(&inventory_timer_, &QTimer::timeout, this, [this] { load_inventory(); });
    connect(&trades_timer_, &QTimer::timeout, this, [this] { load_trade_requests(); });
}

ExchangeStore::~ExchangeStore() {
    // The lists may be large, and were made on loading threads: the thread
    // that lets the store go does not free them itself.
    release_elsewhere(std::move(catalogue_));
    release_elsewhere(std::move(my_orders_));
    release_elsewhere(std::move(inventory_));
}

// The pointer leads into the cache: a later load of the same item overwrites the book in place, so
// a view that needs the old state has to copy it.
const OrderBook* ExchangeStore::get_item_orders(int64_t item_id) const {
    const auto found = item_orders_.find(item_id);
    return found == item_orders_.end() ? nullptr : &found->second;
}

const Json* ExchangeStore::get_exchange_prices(int64_t item_id) const {
    const auto found = exchange_prices_.find(item_id);
    return found == exchange_prices_.end() ? nullptr : &found->second;
}

// Looks the key up without inserting it; a key that was never set reads as not loading.
bool ExchangeStore::is_loading(const std::string& key) const {
    const auto found = loading_.find(key);
    return found != loading_.end() && found->second;
}

// A null client counts as signed out, which also keeps load_user_list() from starting a call
// without one.
bool ExchangeStore::signed_in() const { return client_ && client_->is_authenticated(); }

std::chrono::system_clock::time_point ExchangeStore::now() const { return clock_.utc_now(); }

// Uses the catalogue held at the moment of the call, so a book is matched against the lookup
// current when its reply is applied.
Json ExchangeStore::enrich(Json orders) const {
    return order_utils::enrich_orders(std::move(orders), catalogue_->lookup, now(), kOrderSlimMember);
}

// The worker holds the client by shared pointer and the store just by QPointer, so a call under
// way outlives the store without touching it. `call` and `prepare` run on the worker and must not
// use the store; `apply` runs on the GUI thread and may.
void ExchangeStore::run(const char* thread_name, Call call, Apply apply, Prepare prepare) {
    QPointer<ExchangeStore> self(this);
    start_thread(
        thread_name,
        [client = client_, call = std::move(call), apply = std::move(apply), prepare = std::move(prepare),
         self]() mutable {
            Outcome outcome;
            try {
                if (call) {
                    outcome.reply = call(*client);
                    // A client that answers an empty value in place of throwing leaves its reason
                    // here. It is kept apart from `failure` because the reply may still be usable,
                    // and the apply step decides which counts.
                    if (const auto failed = client->last_failure())
                        outcome.call_failure = api::failure_reason(*failed);
                }
                // Runs without a reply too, so a preparation has to cope with an empty one. It
                // stands inside the try so that its own exceptions are reported like those of the
                // call.
                if (prepare) prepare(outcome);
            } catch (...) {
                // Whatever the outcome held before the throw stays in it, so apply steps look at
                // `failure` before anything else.
                outcome.failure = exchange_failure_text(std::current_exception());
            }
            post_to_gui([self, apply = std::move(apply), outcome = std::move(outcome)]() mutable {
                // The store is tested here and not on the worker: it is destroyed on this same
                // thread, so it cannot vanish between the test and the call.
                if (self) apply(*self, std::move(outcome));
            });
        },
        /*daemon*/ true);
}

// A new key starts as false, so clearing one that was never set emits nothing. The flag changes
// before the signal goes out, and a slot that asks is_loading() reads the new state.
void ExchangeStore::set_loading(const std::string& key, bool loading) {
    bool& flag = loading_[key];
    if (flag == loading) return;
    flag = loading;
    emit loading_changed(qtext(key), loading);
}

void ExchangeStore::report_failure(const std::string& key, const char* context, const std::string& log_line,
                                   const std::string& text) {
    // The flag is cleared before error_occurred, so that a slot may start the load again at once;
    // load_items() would refuse it while "items" still counted as loading.
    exchange_store_log().error("{}", log_line);
    set_loading(key, false);
    emit error_occurred(context, qtext(text));
}

// --- Loads --------------------------------------------------------------------

void ExchangeStore::load_items() {
    // The catalogue is the largest answer: one download at a time.
    if (!client_ || is_loading("items")) return;
    // Set before the thread starts, so a second request made right after this one is already
    // turned away.
    set_loading("items", true);
    run(
        "exchange-load",
        [](api::VardantClient& client) { return std::optional<Json>(client.get_exchange_items()); },
        [](ExchangeStore& store, Outcome outcome) {
            // Has to come first: after a throw the catalogue may be null, while without one the
            // preparation has always set it.
            if (outcome.failure) {
                store.report_failure("items", "items", "Failed to load exchange items: " + *outcome.failure,
                                     *outcome.failure);
                return;
            }
            // An empty catalogue because the call failed is no empty market: the list held stays.
            if (outcome.catalogue->items->empty() && outcome.call_failure) {
                store.report_failure("items", "items",
                                     "Failed to load exchange items: " + *outcome.call_failure,
                                     "Failed to load exchange items: " + *outcome.call_failure);
                return;
            }
            // An empty list without a call failure gets here as well and does replace the one
            // held.
            store.apply_items(std::move(outcome.catalogue));
        },
        // The records and their lookup are made here, off the window's thread.
        [](Outcome& outcome) {
            auto catalogue = std::make_shared<Catalogue>();
            catalogue->items = std::make_shared<const Json>(
                records_of(outcome.reply ? std::move(*outcome.reply) : Json::array(), "exchange items"));
            // Drops what is left of the reply on the worker, so that it does not travel to the GUI
            // thread.
            outcome.reply.reset();
            catalogue->lookup = order_utils::make_item_lookup(*catalogue->items);
            outcome.catalogue = std::move(catalogue);
        });
}

void ExchangeStore::apply_items(std::shared_ptr<const Catalogue> catalogue) {
    release_elsewhere(std::exchange(catalogue_, std::move(catalogue)));
    // The new catalogue is in place before the flag and the signals, so slots of either already
    // read the new items.
    set_loading("items", false);
    emit items_changed();
    if (!my_orders_->orders.empty()) enrich_held_orders_again();
    if (!inventory_->empty()) emit inventory_changed();
}

// The result counts only if both the orders and the catalogue are still the ones it was made from.
// If catalogue B arrives and then C before B's run has ended, B's result is dropped and C's own
// run supplies the orders. Comparing pointers is enough, since `held` keeps the old list alive and
// its address cannot be reused.
void ExchangeStore::enrich_held_orders_again() {
    // No call: the thread only enriches what is held.
    run(
        "exchange-enrich", {},
        [held = my_orders_](ExchangeStore& store, Outcome outcome) mutable {
            // A failure here is logged without error_occurred; the orders held stay as they were
            // enriched before.
            if (outcome.failure) {
                exchange_store_log().error("Failed to enrich my orders: {}", *outcome.failure);
            } else if (store.my_orders_ == held && store.catalogue_ == outcome.catalogue) {
                // A list or catalogue that arrived meanwhile was enriched with it.
                release_elsewhere(std::exchange(store.my_orders_, std::move(outcome.orders)));
                emit store.my_orders_changed();
            }
            release_elsewhere(std::move(held));
            // Null after a swap; for a dropped result this is the whole unused list, which is not
            // to be freed on the GUI thread.
            release_elsewhere(std::move(outcome.orders));
        },
        [held = my_orders_, catalogue = catalogue_, now = now()](Outcome& outcome) {
            outcome.orders = std::make_shared<const order_utils::KeyedOrders>(
                order_utils::enrich_again(held->orders, catalogue->lookup, now, kOrderSlimMember));
            outcome.catalogue = catalogue;
        });
}

// The common course of the user's three lists. `key` serves as loading flag and as error context.
// `key` and `failure_log` are kept as bare pointers until the reply is applied, so callers must
// pass string literals or other text that lasts as long.
void ExchangeStore::load_user_list(const char* key, const char* failure_log, Call call,
                                   void (ExchangeStore::*apply)(Outcome&), void (ExchangeStore::*changed)(),
                                   Prepare prepare) {
    if (!signed_in()) return;
    set_loading(key, true);
    run(
        "exchange-load", std::move(call),
        [key, failure_log, apply, changed](ExchangeStore& store, Outcome outcome) {
            if (outcome.failure) {
                store.report_failure(key, key, std::string(failure_log) + ": " + *outcome.failure,
                                     *outcome.failure);
                return;
            }
            // No data keeps what is held; the views hear of the load anyway.
            const bool answered = outcome.reply || outcome.list || outcome.orders;
            try {
                if (answered) (store.*apply)(outcome);
            } catch (const std::exception& error) {
                // An answer that cannot be read must not leave the list loading for good.
                store.report_failure(key, key, std::string(failure_log) + ": " + error.what(), error.what());
                return;
            }
            // Follows the apply step, so slots of both signals find the new list in place.
            store.set_loading(key, false);
            emit(store.*changed)();
            if (!answered && outcome.call_failure)
                emit store.error_occurred(key,
                                          qtext(std::string(failure_log) + ": " + *outcome.call_failure));
        },
        std::move(prepare));
}

// A user's list read on the worker element by element (a list of a hundred
// thousand records is then never held whole beside what is made of it): the
// call hands each record to `add`, counting every element; the preparation
// then reports what was no record, as records_of does for a whole answer.
template <class Made>
struct ExchangeStore::ReadList {
    Made made;
    std::size_t elements = 0;
    std::size_t records = 0;

    template <class Add>
    api::VardantClient::ElementSink sink(Add add) {
        // A call made again starts from nothing.
        made = Made();
        elements = 0;
        records = 0;
        // The returned function points back into this object, which therefore has to outlive the
        // call; the loads hold it in a shared pointer captured by both call and preparation.
        return [this, add](Json&& element) {
            // Counted before the type test: of five elements with one plain string among them,
            // `elements` is 5 and `records` 4, and finish() reports from the two.
            ++elements;
            if (!element.is_object()) return;
            ++records;
            add(made, std::move(element));
        };
    }

    // False for a failed call. A list's elements were read already; any
    // other answer is logged and left out, as records_of does.
    bool finish(Outcome& outcome, std::string_view list_name) {
        // Elements read before the call failed are abandoned: the outcome gets no list, so
        // load_user_list() keeps what is held.
        if (!outcome.reply) return false;
        // The result is not used; the call is made for what it logs about an answer that is no
        // list.
        records_of(std::move(*outcome.reply), list_name);
        report_skipped_elements(records, elements, list_name, exchange_store_log());
        outcome.reply.reset();
        return true;
    }
};

void ExchangeStore::load_my_orders() {
    // Enriched on the worker as they are read, against the catalogue held
    // now, with the ages read at the request.
    auto read = std::make_shared<ReadList<order_utils::KeyedOrders>>();
    load_user_list(
        "orders", "Failed to load my orders",
        [read, catalogue = catalogue_, now = now()](api::VardantClient& client) {
            return client.get_my_orders(read->sink([&](order_utils::KeyedOrders& orders, Json&& order) {
                order_utils::add_enriched_order(orders, order, catalogue->lookup, now, kOrderSlimMember);
            }));
        },
        &ExchangeStore::apply_my_orders, &ExchangeStore::my_orders_changed,
        [read, catalogue = catalogue_](Outcome& outcome) {
            if (!read->finish(outcome, "my orders")) return;
            // The list is held until a later load replaces it, so the spare capacity from growing
            // it would be held as long.
            read->made.orders.shrink_to_fit();
            outcome.orders = std::make_shared<const order_utils::KeyedOrders>(std::move(read->made));
            // Names the catalogue these orders were enriched against, so that apply_my_orders()
            // can tell whether another has replaced it since.
            outcome.catalogue = catalogue;
        });
}

void ExchangeStore::load_inventory() {
    auto read = std::make_shared<ReadList<JsonRecords>>();
    load_user_list(
        "inventory", "Failed to load inventory",
        [read](api::VardantClient& client) {
            return client.get_inventory(
                read->sink([](JsonRecords& records, Json&& entry) { records.push_back(entry); }));
        },
        &ExchangeStore::apply_inventory, &ExchangeStore::inventory_changed,
        [read](Outcome& outcome) {
            if (!read->finish(outcome, "exchange inventory")) return;
            read->made.shrink_to_fit();
            outcome.list = std::make_shared<const JsonRecords>(std::move(read->made));
        });
}

// Passes no preparation: the reply arrives whole, as the search for new requests needs the list
// held on the GUI thread.
void ExchangeStore::load_trade_requests() {
    load_user_list(
        "trades", "Failed to load trade requests",
        [](api::VardantClient& client) { return client.get_trade_requests(); },
        &ExchangeStore::apply_trade_requests, &ExchangeStore::trade_requests_changed);
}

void ExchangeStore::apply_my_orders(Outcome& outcome) {
    release_elsewhere(std::exchange(my_orders_, std::move(outcome.orders)));
    // A catalogue that arrived meanwhile enriches them again.
    if (outcome.catalogue != catalogue_) enrich_held_orders_again();
}

void ExchangeStore::apply_inventory(Outcome& outcome) {
    release_elsewhere(std::exchange(inventory_, std::move(outcome.list)));
}

// Expects a reply: load_user_list() calls it for an answered load, and this load fills neither
// `list` nor `orders`.
void ExchangeStore::apply_trade_requests(Outcome& outcome) {
    Json requests = records_of(std::move(*outcome.reply), "trade requests");
    // The first answered load publishes nothing, or requests already pending at the start would
    // all be announced as new.
    if (bus_ && !initial_trade_load_) {
        std::vector<Json> known;
        // With 7 and 8 held and 8 and 9 arriving, just 9 is published. A record without an id
        // compares as null, so it counts as known once the held list has one like it. Ids compare
        // with their JSON type: 7 and "7" differ.
        for (const Json& request : trade_requests_) known.push_back(request.value("id", Json(nullptr)));
        for (const Json& request : requests) {
            const Json id = request.value("id", Json(nullptr));
            if (std::find(known.begin(), known.end(), id) == known.end())
                bus_->publish(api::trade_request_event, request);
        }
    }
    initial_trade_load_ = false;
    trade_requests_ = std::move(requests);
}

void ExchangeStore::load_item_orders(int64_t item_id) {
    const std::string key = item_orders_key(item_id);
    set_loading(key, true);
    run(
        "exchange-load", [item_id](api::VardantClient& client) { return client.get_item_orders(item_id); },
        [item_id, key](ExchangeStore& store, Outcome outcome) {
            if (outcome.failure) {
                store.report_failure(
                    key, "item_orders",
                    "Failed to load item orders " + std::to_string(item_id) + ": " + *outcome.failure,
                    *outcome.failure);
                return;
            }
            // Without a reply the earlier book stays, or none if there was none; the flag is
            // cleared and the signal sent all the same.
            if (outcome.reply) {
                store.item_orders_[item_id] =
                    OrderBook{store.enrich(member_records(*outcome.reply, "buy", "buy orders")),
                              store.enrich(member_records(*outcome.reply, "sell", "sell orders"))};
            }
            store.set_loading(key, false);
            emit store.item_orders_changed(item_id);
        });
}

// Sets no loading flag, and a failure goes to the log alone. The reply is stored as it came,
// without enrichment.
void ExchangeStore::load_exchange_prices(int64_t item_id) {
    run(
        "exchange-load",
        [item_id](api::VardantClient& client) { return client.get_exchange_prices(item_id); },
        [item_id](ExchangeStore& store, Outcome outcome) {
            if (outcome.failure) {
                exchange_store_log().error("Failed to load exchange prices {}: {}", item_id,
                                           *outcome.failure);
                return;
            }
            if (outcome.reply) store.exchange_prices_[item_id] = std::move(*outcome.reply);
            emit store.exchange_prices_changed(item_id);
        });
}

// --- Polling --------------------------------------------------------------------

void ExchangeStore::start_polling() {
    // Only the step from 0 to 1 starts the timers; starting a running QTimer again would put off
    // its next poll. Nothing is loaded at once: the first poll comes a full period later, so a
    // view that needs data now asks for it itself.
    if (++consumers_ == 1) {
        orders_timer_.start();
        inventory_timer_.start();
        trades_timer_.start();
    }
    exchange_store_log().debug("Exchange polling started (consumers: {})", consumers_);
}

void ExchangeStore::stop_polling() {
    // Held at zero so that a surplus stop does no harm: at -1 the next start would count to 0, not
    // 1, and the timers would stay off. Loads under way are not cancelled.
    consumers_ = std::max(0, consumers_ - 1);
    if (consumers_ > 0) return;
    orders_timer_.stop();
    inventory_timer_.stop();
    trades_timer_.stop();
    exchange_store_log().debug("Exchange polling stopped");
}

}  // namespace vardant::exchange
