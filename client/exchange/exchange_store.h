#pragma once
// The one shared cache of exchange data in a windowed run: the catalogue of
// slim items with a lookup by id, the signed-in user's orders, inventory and
// trade requests, and the order books and prices of single items. The
// exchange overlay and page share one instance.
//
// Threads: the store lives on the GUI thread, and every read, signal and
// callback happens there. Each web call runs on its own daemon thread
// ("exchange-load", "exchange-write") holding the shared client; its reply
// is applied on the GUI thread in arrival order (a book's enrichment too,
// against the lookup current then). A store destroyed first drops late
// replies.
//
// New trade requests (ids not in the list held before, from the second load
// with a reply on) are published as "trade_request" on the bus, on the GUI
// thread, before the new list replaces the old one.
//
// The user's orders are enriched on their loading thread against the
// catalogue held when they were asked for; when another catalogue arrived
// meanwhile, or arrives later, the held orders are enriched again on a
// thread of its own, and a second my_orders_changed follows once they are.
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "client/api/value_text.h"
#include "client/core/json.h"
#include "client/exchange/constants.h"
#include "client/exchange/order_utils.h"

namespace vardant {
class Clock;
class EventBus;
}  // namespace vardant

namespace vardant::api {
class VardantClient;
}  // namespace vardant::api

namespace vardant::exchange {

// The held orders, the user's and the order books', leave out the copy of
// their catalogue entry: item_lookup() holds it.
inline constexpr auto kOrderSlimMember = order_utils::SlimMember::left_out;

// Poll periods of the user's three lists.
struct ExchangeTiming {
    std::chrono::milliseconds orders{constants::POLL_ORDERS_MS};
    std::chrono::milliseconds inventory{constants::POLL_INVENTORY_MS};
    std::chrono::milliseconds trades{constants::POLL_TRADE_REQUESTS_MS};
};

struct ExchangeStoreOptions {
    // Null: the machine's clock.
    const Clock* clock = nullptr;
    ExchangeTiming timing;
};

// One item's enriched orders.
struct OrderBook {
    Json buy;
    Json sell;
};

// (success, the service's reply record or a JSON string holding the message).
using WriteCallback = std::function<void(bool, const Json&)>;

// The text a failed call reports: an HTTP error's JSON "error" member (its
// status text without one), "HTTP {status}: {reason}" for a body that is no
// JSON object, else the failure's own text.
std::string exchange_failure_text(const std::exception_ptr& failure);

class ExchangeStore : public QObject {
    Q_OBJECT
public:
    // A null bus publishes nothing.
    explicit ExchangeStore(std::shared_ptr<api::VardantClient> vardant_client, EventBus* event_bus = nullptr,
                           ExchangeStoreOptions options = {});
    ~ExchangeStore() override;

    // The views ask it whether the user is signed in.
    const std::shared_ptr<api::VardantClient>& client() const { return client_; }
    // Not changed after a load: a new load replaces the list and its lookup.
    const Json& items() const { return *catalogue_->items; }
    // The same list, for a view that keeps it while it shows it.
    std::shared_ptr<const Json> shared_items() const { return catalogue_->items; }
    const order_utils::ItemLookup& item_lookup() const { return catalogue_->lookup; }
    // Enriched against the catalogue held (kOrderSlimMember: an order's
    // catalogue entry is found through item_lookup()); not changed after a
    // load either.
    const JsonRecords& my_orders() const { return my_orders_->orders; }
    // The same orders with their keys, for a view that keeps them while it shows them.
    std::shared_ptr<const order_utils::KeyedOrders> shared_my_orders() const { return my_orders_; }
    const JsonRecords& inventory() const { return *inventory_; }
    std::shared_ptr<const JsonRecords> shared_inventory() const { return inventory_; }
    const Json& trade_requests() const { return trade_requests_; }
    // Null before the item's first load with a reply.
    const OrderBook* get_item_orders(int64_t item_id) const;
    const Json* get_exchange_prices(int64_t item_id) const;
    // Keys: "items", "orders", "inventory", "trades", "item_orders_{id}".
    bool is_loading(const std::string& key) const;
    int consumer_count() const { return consumers_; }

    // Loads return at once. The user's three lists load only while signed in;
    // a catalogue download under way takes no second one.
    void load_items();
    void load_my_orders();
    void load_inventory();
    void load_trade_requests();
    void load_item_orders(int64_t item_id);
    void load_exchange_prices(int64_t item_id);

    // Writes return at once; the callback, when given, runs once on the GUI thread.
    void create_order(const Json& data, WriteCallback callback = {});
    void edit_order(const api::ValueText& order_id, const Json& data, WriteCallback callback = {});
    void close_order(const api::ValueText& order_id, WriteCallback callback = {});
    // Re-sends one of the user's orders unchanged, which renews its bump time.
    void bump_order(const api::ValueText& order_id, WriteCallback callback = {});
    void bump_all_orders(WriteCallback callback = {});
    // Answers `order` (an enriched order of a book) for `quantity` units.
    void create_trade_request(const Json& order, int64_t quantity, WriteCallback callback = {});
    void cancel_trade_request(const api::ValueText& request_id, WriteCallback callback = {});

    // Counted: the user's lists are polled while at least one view asked.
    void start_polling();
    void stop_polling();

signals:
    void items_changed();
    void my_orders_changed();
    void inventory_changed();
    void trade_requests_changed();
    void item_orders_changed(qint64 item_id);
    void exchange_prices_changed(qint64 item_id);
    void loading_changed(const QString& key, bool loading);
    // A load that failed, with the line to show the user; "items" also when
    // the catalogue came back empty because the call failed.
    void error_occurred(const QString& context, const QString& message);

private:
    // The catalogue made ready on its loading thread: the records and their
    // lookup, never changed once made, so that a worker may read it.
    struct Catalogue {
        std::shared_ptr<const Json> items;
        order_utils::ItemLookup lookup;
    };
    // What a worker hands back: the reply (none: the client's failure value),
    // or the text of what it threw.
    struct Outcome {
        std::optional<Json> reply;
        // The items load's answer, in place of `reply`.
        std::shared_ptr<const Catalogue> catalogue;
        // A user's list made ready on the worker, in place of `reply`: the
        // records; the user's orders, enriched against `catalogue`, in `orders`.
        std::shared_ptr<const JsonRecords> list;
        std::shared_ptr<const order_utils::KeyedOrders> orders;
        std::optional<std::string> failure;
        // The line to show when the client answered its empty value for a
        // failed call (read beside the reply, on the call's thread).
        std::optional<std::string> call_failure;
    };
    template <class Made>
    struct ReadList;
    using Call = std::function<std::optional<Json>(api::VardantClient&)>;
    using Apply = std::function<void(ExchangeStore&, Outcome)>;
    // Work on an answer that is done on the worker, before the hand-over.
    using Prepare = std::function<void(Outcome&)>;

    // An empty `call` makes no web call: the thread only prepares.
    void run(const char* thread_name, Call call, Apply apply, Prepare prepare = {});
    bool signed_in() const;
    void set_loading(const std::string& key, bool loading);
    // Clears the flag, logs, and tells the views; the cached data stays.
    void report_failure(const std::string& key, const char* context, const std::string& log_line,
                        const std::string& text);
    std::chrono::system_clock::time_point now() const;
    Json enrich(Json orders) const;

    // The user's own lists: only while signed in; the context of a failure is the key.
    void load_user_list(const char* key, const char* failure_log, Call call,
                        void (ExchangeStore::*apply)(Outcome&), void (ExchangeStore::*changed)(),
                        Prepare prepare = {});
    void apply_items(std::shared_ptr<const Catalogue> catalogue);
    // Enriches the held orders against the catalogue held, on a thread of its own.
    void enrich_held_orders_again();
    void apply_my_orders(Outcome& outcome);
    void apply_inventory(Outcome& outcome);
    void apply_trade_requests(Outcome& outcome);
    // A write's common ending: reload with `reload`, then the callback.
    void finish_write(const Outcome& outcome, const WriteCallback& callback, const std::string& failure_log,
                      void (ExchangeStore::*reload)(), std::optional<Json> success_reply,
                      const char* without_data);
    void write(const char* what, Call call, WriteCallback callback, std::string failure_log,
               void (ExchangeStore::*reload)(), std::optional<Json> success_reply = std::nullopt,
               const char* without_data = "No response from server");

    std::shared_ptr<api::VardantClient> client_;
    EventBus* bus_;
    const Clock& clock_;

    std::shared_ptr<const Catalogue> catalogue_;
    std::shared_ptr<const order_utils::KeyedOrders> my_orders_;
    std::shared_ptr<const JsonRecords> inventory_;
    Json trade_requests_;
    std::unordered_map<int64_t, OrderBook> item_orders_;
    std::unordered_map<int64_t, Json> exchange_prices_;
    bool initial_trade_load_ = true;
    std::map<std::string, bool> loading_;

    int consumers_ = 0;
    QTimer orders_timer_;
    QTimer inventory_timer_;
    QTimer trades_timer_;
};

}  // namespace vardant::exchange
