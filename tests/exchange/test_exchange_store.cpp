// The exchange store against the fake service: loads and their signals, the
// novelty of trade requests, the re-enrichment after a catalogue load,
// polling, and what a failed write reports.
#include <QSignalSpy>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "client/api/api_events.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/exchange/exchange_store.h"
#include "tests/exchange/exchange_service_test.h"
#include "tests/support/log_capture.h"

namespace vardant::exchange {
namespace {

using namespace std::chrono_literals;
using fake::Fault;

// Drives a real ExchangeStore against a fake service that answers from fixtures unless a test
// queues a fault for a path. A test starts a load or a write, lets the Qt event loop run until the
// signal or callback arrives, and then compares the store's held lists, loading flags, log lines
// and the requests the service saw. The tests keep apart three outcomes: an answer that replaces a
// held list, a failure that leaves it alone, and an answer with the wrong shape. Event bus
// messages are collected by the fixture, which shows which trade requests the store took for new.
const std::string kTrades = "/api/market/trade-requests";
const std::string kOrders = "/api/market/exchange/orders";

class ExchangeStoreTest : public test::ExchangeServiceTest {
protected:
    // Keeps the ids in the order they were published, so tests can check the order as well as the
    // number.
    ExchangeStoreTest() {
        bus_.subscribe(api::trade_request_event,
                       [this](const Json& request) { published_.push_back(request["id"]); });
    }

    // The store is handed plain pointers to the bus and the clock, which the fixture owns. A
    // test's store is a local, so it is gone before them. A null bus is allowed.
    std::unique_ptr<ExchangeStore> make_store(EventBus* bus, ExchangeTiming timing = {}) {
        return std::make_unique<ExchangeStore>(client_, bus, ExchangeStoreOptions{&clock_, timing});
    }

    // Runs `load` and waits for `signal`.
    template <class Signal>
    void load_and_wait(ExchangeStore& store, void (ExchangeStore::*load)(), Signal signal) {
        // The spy has to exist before the load starts. Its wait() counts just the signals that
        // come after it is called, so this helper suits loads that answer through the event loop,
        // not ones that would signal inside the call.
        QSignalSpy spy(&store, signal);
        (store.*load)();
        ASSERT_TRUE(spy.wait(test::kWaitMs));
    }

    // Stands in for one answer only; the next request gets the two fixture requests again unless
    // another reply is queued.
    void trades_reply(const Json& list) { fake_.add_fault(Fault::reply("GET", kTrades, 200, list)); }

    // The (success, result) a write reported.
    struct Written {
        bool done = false;
        bool ok = false;
        Json result;
    };
    // The callback writes through a reference, so the Written must outlive the write. Tests
    // therefore wait for it before it goes out of scope.
    WriteCallback record(Written& written) {
        return [&written](bool ok, const Json& result) { written = {true, ok, result}; };
    }
    // Looks at the flag before it waits, so a callback that already ran inside the write call
    // passes at once. A signal spy would miss that case.
    void wait_for(const Written& written) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return written.done; }, test::kWaitMs));
    }

    EventBus bus_;
    std::vector<Json> published_;
};

// Sell order 9001 of the rifle as a book holds it.
Json book_order() {
    return {{"id", 9001},
            {"type", "SELL"},
            {"item_id", 2000101},
            {"markup", 125.0},
            {"planet", "Calypso"},
            {"user_id", 7},
            {"seller_name", "Jane Roe"},
            {"_item_name", "Opalo Rifle (L)"}};
}

// Builds a reply with one record per id, in the order given: {42, 43} gives partners "P42" and
// "P43".
Json requests_with(std::vector<int> ids) {
    Json list = Json::array();
    for (int id : ids)
        list.push_back({{"id", id}, {"partner_name", "P" + std::to_string(id)}, {"item_count", 1}});
    return list;
}

TEST_F(ExchangeStoreTest, OnlyRequestsNewSinceTheLastReplyArePublished) {
    auto store = make_store(&bus_);
    const auto load = [&] {
        load_and_wait(*store, &ExchangeStore::load_trade_requests, &ExchangeStore::trade_requests_changed);
    };

    load();  // 41 and 42 of the fixtures: the first reply only records them
    EXPECT_EQ(store->trade_requests().size(), 2u);
    EXPECT_TRUE(published_.empty());

    // The failed load must also leave the ids to compare with alone. Had it emptied them, 42 would
    // count as new in the next reply and be published beside 43.
    fake_.add_fault(Fault::reply("GET", kTrades, 500, Json{{"error", "down"}}));
    load();  // no data: nothing changes
    EXPECT_EQ(store->trade_requests().size(), 2u);
    EXPECT_TRUE(published_.empty());

    trades_reply(requests_with({42, 43}));
    load();
    EXPECT_EQ(published_, std::vector<Json>{43});

    // An empty list is a real answer, unlike the 500 above: it replaces the held requests and
    // leaves no known ids.
    trades_reply(Json::array());
    load();
    EXPECT_TRUE(store->trade_requests().empty());
    trades_reply(requests_with({44, 42}));
    load();
    // 42 is published although the store saw it earlier, because a reply is compared with the one
    // just before it, which was empty. New ids come out in the order of the reply.
    EXPECT_EQ(published_, (std::vector<Json>{43, 44, 42}));
}

// A held list with an element that is no record once broke every later load:
// the exception reached the event loop and "trades" stayed loading for good.
TEST_F(ExchangeStoreTest, ElementsOfTheWrongKindAreSkippedAndEveryLoadEnds) {
    struct Case {
        const char* name;
        Json reply;
        std::vector<Json> kept;
    };
    // In the third case 7 and [1] are dropped and 43 stays. An object in place of the list yields
    // nothing, even when it looks like a request itself.
    const Case cases[] = {
        {"null element", Json::parse(R"([null, {"id": 41}])"), {41}},
        {"text element", Json::parse(R"(["41", {"id": 42}])"), {42}},
        {"number element", Json::parse(R"([7, {"id": 43}, [1]])"), {43}},
        {"object for the list", Json::parse(R"({"id": 41})"), {}},
        {"empty object", Json::object(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = make_store(&bus_);
        // The first round has no earlier list to compare with. The second and third compare
        // against what the round before left held, which is where a stray element would do harm.
        for (int round = 0; round < 3; ++round) {
            trades_reply(c.reply);
            load_and_wait(*store, &ExchangeStore::load_trade_requests,
                          &ExchangeStore::trade_requests_changed);
            // The loading flag must already be down when the change is announced.
            EXPECT_FALSE(store->is_loading("trades"));
        }
        std::vector<Json> ids;
        for (const Json& request : store->trade_requests()) ids.push_back(request["id"]);
        EXPECT_EQ(ids, c.kept);
        // A list read from a reply holds records only, so the polls after it load too.
        load_and_wait(*store, &ExchangeStore::load_trade_requests, &ExchangeStore::trade_requests_changed);
        EXPECT_FALSE(store->is_loading("trades"));
        // The queued replies are used up, so this load got the two requests of the fixtures.
        EXPECT_EQ(store->trade_requests().size(), 2u);
    }
}

TEST_F(ExchangeStoreTest, WithoutABusNothingIsPublishedYetTheFirstReplyIsRecorded) {
    auto store = make_store(nullptr);
    load_and_wait(*store, &ExchangeStore::load_trade_requests, &ExchangeStore::trade_requests_changed);
    trades_reply(requests_with({43}));
    load_and_wait(*store, &ExchangeStore::load_trade_requests, &ExchangeStore::trade_requests_changed);
    // The new reply replaces the held list instead of being merged into it: 41 and 42 are gone.
    EXPECT_EQ(store->trade_requests(), requests_with({43}));
    EXPECT_TRUE(published_.empty());
}

TEST_F(ExchangeStoreTest, SignedOutTheUsersListsAreNotLoaded) {
    tokens_.set_token(std::nullopt);
    auto store = make_store(&bus_);
    QSignalSpy loading(store.get(), &ExchangeStore::loading_changed);
    QSignalSpy orders(store.get(), &ExchangeStore::my_orders_changed);
    store->load_my_orders();
    store->load_inventory();
    store->load_trade_requests();
    // Signed out, the three loads return before they mark anything as loading, so a view sees no
    // flicker.
    EXPECT_EQ(loading.count(), 0);
    EXPECT_FALSE(store->is_loading("orders"));
    // The catalogue needs no sign-in.
    load_and_wait(*store, &ExchangeStore::load_items, &ExchangeStore::items_changed);
    EXPECT_EQ(orders.count(), 0);
    // The one request is the catalogue's; none of the three user lists reached the service.
    EXPECT_EQ(fake_.requests().size(), 1u);
}

// The user's lists are read element by element as they arrive: elements
// that are no records are left out with one line, an answer that is no list
// leaves the list empty with one line, and an answer cut short keeps the
// list held (the records read before the cut are not kept).
TEST_F(ExchangeStoreTest, TheUsersListsKeepTheirRecordsWhateverTheAnswersShape) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::size_t> kept;  // nothing: the held list stays
        const char* line;                 // with the list's name after "{}"
    };
    const Case cases[] = {
        {"records and others", R"([{"id": 1, "item_id": 1000301}, 5, null, {"id": 2, "item_id": 7}])", 2,
         "Skipped 2 of 4 elements of the {} that were no records"},
        {"no list", R"({"orders": [{"id": 1}]})", 0, "Ignored the {}: a list was expected, not object"},
        {"cut short", R"([{"id": 1, "item_id": 1000301}, {"id": 2, "item)", std::nullopt, nullptr},
        {"no JSON part way", R"([{"id": 1, "item_id": 1000301}, x, {"id": 2}])", std::nullopt, nullptr},
    };
    const std::string inventory_path = "/api/users/inventory";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = make_store(&bus_);
        load_and_wait(*store, &ExchangeStore::load_my_orders, &ExchangeStore::my_orders_changed);
        load_and_wait(*store, &ExchangeStore::load_inventory, &ExchangeStore::inventory_changed);
        const std::size_t held_orders = store->my_orders().size();
        const std::size_t held_inventory = store->inventory().size();
        // The first case leaves two records. The held lists must be longer than that, or a kept
        // list could not be told from a replaced one.
        ASSERT_GT(held_orders, 2u);
        ASSERT_GT(held_inventory, 2u);

        // Capture starts after the two good loads, so the lines found below come from the odd
        // answers.
        test::LogCapture log;
        fake_.add_fault(Fault::reply_text("GET", kOrders, 200, c.text, "application/json"));
        fake_.add_fault(Fault::reply_text("GET", inventory_path, 200, c.text, "application/json"));
        // The change is announced even when the answer was cut short and the held list stays, so
        // waiting for the signal works in all four cases.
        load_and_wait(*store, &ExchangeStore::load_my_orders, &ExchangeStore::my_orders_changed);
        load_and_wait(*store, &ExchangeStore::load_inventory, &ExchangeStore::inventory_changed);
        // With no count given the size must be the one held before; otherwise it is the number of
        // records in the answer.
        EXPECT_EQ(store->my_orders().size(), c.kept.value_or(held_orders));
        EXPECT_EQ(store->my_orders().size(), store->shared_my_orders()->keys.size());
        EXPECT_EQ(store->inventory().size(), c.kept.value_or(held_inventory));
        // No catalogue was loaded here, so an order's name falls back to its item id. Inventory
        // records stay as they were sent, with no display keys added.
        if (c.kept == 2u) {
            EXPECT_EQ(store->my_orders().to_json(0)["_item_name"], "Item #1000301");
            EXPECT_EQ(store->my_orders().to_json(1)["_item_name"], "Item #7");
            EXPECT_EQ(store->inventory().to_json(1), (Json{{"id", 2}, {"item_id", 7}}));
        }
        // The cut answers expect no particular line. The format is picked at run time, hence
        // fmt::runtime, and the list's name fills its "{}".
        if (c.line) {
            for (const char* list : {"my orders", "exchange inventory"})
                EXPECT_TRUE(log.find_containing(fmt::format(fmt::runtime(c.line), list))) << list;
        }
    }
}

TEST_F(ExchangeStoreTest, ACatalogueLoadReEnrichesTheHeldOrders) {
    auto store = make_store(&bus_);
    load_and_wait(*store, &ExchangeStore::load_inventory, &ExchangeStore::inventory_changed);
    load_and_wait(*store, &ExchangeStore::load_my_orders, &ExchangeStore::my_orders_changed);
    ASSERT_EQ(store->my_orders().size(), 6u);
    // Without a catalogue the name is made from the id; the same order is read again below to see
    // the real name take its place.
    EXPECT_EQ(store->my_orders().to_json(1)["_item_name"], "Item #1000301");

    // Connected after the first loads, so the record holds just what the catalogue load sets off.
    std::vector<std::string> order;
    QObject::connect(store.get(), &ExchangeStore::items_changed, [&] { order.push_back("items"); });
    QObject::connect(store.get(), &ExchangeStore::my_orders_changed, [&] { order.push_back("orders"); });
    QObject::connect(store.get(), &ExchangeStore::inventory_changed, [&] { order.push_back("inventory"); });
    QSignalSpy loading(store.get(), &ExchangeStore::loading_changed);
    QSignalSpy orders(store.get(), &ExchangeStore::my_orders_changed);
    load_and_wait(*store, &ExchangeStore::load_items, &ExchangeStore::items_changed);
    // The held orders are enriched again off the window's thread: they follow.
    ASSERT_TRUE(orders.wait(test::kWaitMs));
    // The inventory is announced along with the items, while the orders come last because their
    // enrichment runs on another thread. A view must not expect new order names as soon as
    // items_changed arrives.
    EXPECT_EQ(order, (std::vector<std::string>{"items", "inventory", "orders"}));
    // Only the download counts as loading: enriching the orders again raises no loading signal of
    // its own.
    ASSERT_EQ(loading.count(), 2);
    EXPECT_EQ(loading[0], (QList<QVariant>{"items", true}));
    EXPECT_EQ(loading[1], (QList<QVariant>{"items", false}));

    EXPECT_EQ(store->items().size(), 16u);
    // The lookup can be smaller than the list, here 15 against 16, so its size is no count of the
    // items.
    EXPECT_EQ(store->item_lookup().size(), 15u);
    const Json lysterium = store->my_orders().to_json(1);
    EXPECT_EQ(lysterium["_item_name"], "Lysterium Ingot");
    EXPECT_EQ(lysterium["_state"], "stale");
    // The catalogue entry is not copied into the order; the lookup holds it.
    EXPECT_FALSE(lysterium.contains("_slim"));
    EXPECT_EQ((*store->item_lookup().at(lysterium["item_id"].get<int64_t>()))["i"], 1000301);
    // The own keys keep their order, the display keys follow once.
    EXPECT_EQ(lysterium.size(), 20u);
    // An underscore sorts before small letters, so an object with sorted keys would start with a
    // display key such as "_item_name". Finding "id" first shows that the service's order was
    // kept.
    EXPECT_EQ(lysterium.begin().key(), "id");
}

// Orders loaded against a catalogue already held name their items from it,
// without a copy of each item's entry.
TEST_F(ExchangeStoreTest, OrdersLoadedAfterTheCatalogueHoldNoCopyOfItsEntries) {
    auto store = make_store(&bus_);
    load_and_wait(*store, &ExchangeStore::load_items, &ExchangeStore::items_changed);
    load_and_wait(*store, &ExchangeStore::load_my_orders, &ExchangeStore::my_orders_changed);
    ASSERT_EQ(store->my_orders().size(), 6u);
    const Json lysterium = store->my_orders().to_json(1);
    EXPECT_EQ(lysterium["_item_name"], "Lysterium Ingot");
    EXPECT_FALSE(lysterium.contains("_slim"));
    // The same 20 keys as when the catalogue arrives after the orders, so the order of the two
    // loads makes no difference to the result.
    EXPECT_EQ(lysterium.size(), 20u);
}

// The orders are enriched on their loading thread against the catalogue held
// when they were asked for; one that arrived meanwhile has them enriched
// again, and they are told twice.
TEST_F(ExchangeStoreTest, OrdersAskedForBeforeTheCatalogueArrivedAreEnrichedAgainstIt) {
    auto store = make_store(&bus_);
    // The delay makes the catalogue overtake the orders, which were asked for first.
    fake_.add_fault(Fault::delayed("GET", kOrders, 1000ms));
    QSignalSpy orders(store.get(), &ExchangeStore::my_orders_changed);
    store->load_my_orders();
    load_and_wait(*store, &ExchangeStore::load_items, &ExchangeStore::items_changed);
    // Guards the setup: if the orders had come back already, the test would no longer cover the
    // late catalogue.
    ASSERT_TRUE(orders.isEmpty()) << "the orders came back before the catalogue";
    // The first signal tells of the orders as they arrived, the second of the same orders enriched
    // with the catalogue that came meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders.count() == 2; }, test::kWaitMs));
    ASSERT_EQ(store->my_orders().size(), 6u);
    const Json lysterium = store->my_orders().to_json(1);
    EXPECT_EQ(lysterium["_item_name"], "Lysterium Ingot");
    EXPECT_FALSE(lysterium.contains("_slim"));
    EXPECT_EQ(lysterium.size(), 20u);
}

TEST_F(ExchangeStoreTest, ABookStaysWhenItsReloadFails) {
    auto store = make_store(&bus_);
    // A null pointer means that no book was loaded for this item, which differs from a book
    // without orders.
    EXPECT_EQ(store->get_item_orders(2000101), nullptr);
    QSignalSpy changed(store.get(), &ExchangeStore::item_orders_changed);
    store->load_item_orders(2000101);
    // Each item's book has its own loading name, made from the item id, so loads of different
    // books do not hide each other.
    EXPECT_TRUE(store->is_loading("item_orders_2000101"));
    ASSERT_TRUE(changed.wait(test::kWaitMs));
    EXPECT_EQ(changed[0][0].toLongLong(), 2000101);
    const OrderBook* book = store->get_item_orders(2000101);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->sell.size(), 4u);
    EXPECT_EQ(book->buy[1]["_state"], "terminated");  // "not a time"

    fake_.add_fault(Fault::reply("GET", kOrders + "/item/2000101", 500, Json{{"error", "down"}}));
    store->load_item_orders(2000101);
    // A failed reload still announces the item, so a waiting view is released. The pointer taken
    // earlier must stay valid and show the same book.
    ASSERT_TRUE(changed.wait(test::kWaitMs));
    ASSERT_EQ(store->get_item_orders(2000101), book);
    EXPECT_EQ(book->sell.size(), 4u);
    EXPECT_FALSE(store->is_loading("item_orders_2000101"));

    QSignalSpy prices(store.get(), &ExchangeStore::exchange_prices_changed);
    store->load_exchange_prices(2000102);
    ASSERT_TRUE(prices.wait(test::kWaitMs));
    ASSERT_NE(store->get_exchange_prices(2000102), nullptr);
    EXPECT_EQ((*store->get_exchange_prices(2000102))["sell"]["best_markup"], 4.5);
}

TEST_F(ExchangeStoreTest, ARateLimitedLoadReportsItsFailure) {
    auto store = make_store(&bus_);
    fake_.add_fault(Fault::reply("GET", kOrders, 429, Json{{"retryAfter", 5}}));
    QSignalSpy errors(store.get(), &ExchangeStore::error_occurred);
    store->load_my_orders();
    ASSERT_TRUE(errors.wait(test::kWaitMs));
    // The first argument names the list, with the same word that is_loading takes; the second is
    // the text, with the 5 seconds read from the reply's retryAfter.
    EXPECT_EQ(errors[0], (QList<QVariant>{"orders", "Rate limited, retry after 5s"}));
    EXPECT_FALSE(store->is_loading("orders"));
    EXPECT_TRUE(
        log_.contains("[Vardant.ExchangeStore] Failed to load my orders: Rate limited, retry after 5s"));
}

TEST_F(ExchangeStoreTest, AFailedCallIsToldApartFromAnEmptyAnswer) {
    auto store = make_store(&bus_);
    load_and_wait(*store, &ExchangeStore::load_items, &ExchangeStore::items_changed);
    ASSERT_EQ(store->items().size(), 16u);
    QSignalSpy errors(store.get(), &ExchangeStore::error_occurred);
    QSignalSpy items(store.get(), &ExchangeStore::items_changed);
    fake_.add_fault(Fault::reply("GET", "/api/market/exchange", 503, Json{{"error", "busy"}}));
    store->load_items();
    ASSERT_TRUE(errors.wait(test::kWaitMs));
    EXPECT_EQ(errors[0],
              (QList<QVariant>{"items", "Failed to load exchange items: 503 Service Unavailable"}));
    // A failed catalogue load raises the error alone, without items_changed. The user lists below
    // behave differently.
    EXPECT_EQ(items.count(), 0);
    EXPECT_EQ(store->items().size(), 16u) << "the catalogue held stays";
    EXPECT_FALSE(store->is_loading("items"));

    // A user list keeps its answer's rules (the change is still announced) and says why it has none.
    QSignalSpy orders(store.get(), &ExchangeStore::my_orders_changed);
    fake_.add_fault(Fault::reply_text("GET", kOrders, 200, "<html>maintenance</html>"));
    store->load_my_orders();
    // This answer has status 200 but is not JSON. The list's change and the error are separate
    // signals, so the error is waited for on its own.
    ASSERT_TRUE(orders.wait(test::kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 2; }, test::kWaitMs));
    EXPECT_EQ(errors[1], (QList<QVariant>{
                             "orders", "Failed to load my orders: the service's answer could not be read"}));

    // An empty market is no failure.
    fake_.add_fault(Fault::reply("GET", "/api/market/exchange", 200, Json::object()));
    load_and_wait(*store, &ExchangeStore::load_items, &ExchangeStore::items_changed);
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(errors.count(), 2);
}

TEST_F(ExchangeStoreTest, PollingIsCountedPerView) {
    // Intervals of 20 ms let several polls of each list fit into the wait.
    auto store = make_store(&bus_, ExchangeTiming{20ms, 20ms, 20ms});
    store->start_polling();
    store->start_polling();
    store->stop_polling();
    EXPECT_EQ(store->consumer_count(), 1);
    // Two requests per list are needed, since one could come from a single load at the start and
    // would not show repeated polling.
    const auto polled = [&] {
        return requests("GET", kOrders.c_str()) >= 2 && requests("GET", "/api/users/inventory") >= 2 &&
               requests("GET", kTrades.c_str()) >= 2;
    };
    EXPECT_TRUE(QTest::qWaitFor(polled, test::kWaitMs));
    // One view is left, so the first call ends the polling and the other two are surplus. The
    // count must stop at 0; below that, a later start would not bring it back to 1.
    store->stop_polling();
    store->stop_polling();
    store->stop_polling();
    EXPECT_EQ(store->consumer_count(), 0);
    EXPECT_TRUE(log_.contains("[Vardant.ExchangeStore] Exchange polling started (consumers: 2)"));
    EXPECT_TRUE(log_.contains("[Vardant.ExchangeStore] Exchange polling stopped"));
}

TEST_F(ExchangeStoreTest, AFailedWriteReportsOneText) {
    auto store = make_store(&bus_);
    const Json order = {{"markup", 120.0},    {"quantity", 1},  {"planet", nullptr},
                        {"details", nullptr}, {"type", "SELL"}, {"item_id", 2000101}};
    struct Case {
        const char* what;
        Fault fault;
        bool trade_request;
        std::string text;
    };
    // The service's own "error" text comes first. Without it the text is made from the status, and
    // its form depends on whether the body was JSON: "400 Bad Request" for JSON, "HTTP 400: Bad
    // Request" for HTML.
    const std::vector<Case> cases = {
        {"JSON error", Fault::reply("POST", kOrders, 400, Json{{"error", "Markup too low"}}), false,
         "Markup too low"},
        {"HTML", Fault::reply_text("POST", kOrders, 400, "<html>no</html>"), false, "HTTP 400: Bad Request"},
        {"no error member", Fault::reply("POST", kOrders, 400, Json{{"message", "x"}}), false,
         "400 Bad Request"},
        {"rate limited", Fault::reply("POST", kOrders, 429, Json{{"retryAfter", 5}}), false,
         "Rate limited, retry after 5s"},
        {"trade request limited", Fault::reply_text("POST", kTrades, 429, "", "text/plain"), true,
         "HTTP 429: Too Many Requests"},
        {"dropped", Fault::dropped("POST", kOrders, Fault::Drop::before_headers, 0, /*every time*/ 0), false,
         "No response from server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_.add_fault(c.fault);
        Written written;
        if (c.trade_request) {
            store->create_trade_request(book_order(), 1, record(written));
        } else {
            store->create_order(order, record(written));
        }
        wait_for(written);
        // The dropped connection applies to every request, so faults are cleared before the next
        // write.
        fake_.clear_faults();
        EXPECT_FALSE(written.ok);
        EXPECT_EQ(written.result, c.text);
    }
    // None of the refused writes asked for the orders again.
    EXPECT_EQ(requests("GET", kOrders.c_str()), 0u);

    // A close the service refuses reloads nothing.
    fake_.add_fault(Fault::reply("DELETE", kOrders + "/31337", 404, Json{{"error", "order not found"}}));
    Written closed;
    store->close_order(31337, record(closed));
    wait_for(closed);
    EXPECT_FALSE(closed.ok);
    // Closing reports its own fixed text, not the service's "order not found".
    EXPECT_EQ(closed.result, "Failed to close order");
    EXPECT_EQ(requests("GET", kOrders.c_str()), 0u);
}

TEST_F(ExchangeStoreTest, ASuccessfulWriteReloadsFirst) {
    auto store = make_store(&bus_);
    QSignalSpy orders(store.get(), &ExchangeStore::my_orders_changed);
    Written created;
    store->create_order({{"markup", 120.0},
                         {"quantity", 1},
                         {"planet", nullptr},
                         {"details", nullptr},
                         {"type", "SELL"},
                         {"item_id", 2000101}},
                        record(created));
    wait_for(created);
    EXPECT_TRUE(created.ok);
    EXPECT_EQ(created.result["state"], "active");
    // The reload is already under way when the caller hears of the success, yet the new list is
    // not there until my_orders_changed follows.
    EXPECT_TRUE(store->is_loading("orders"));
    ASSERT_TRUE(orders.wait(test::kWaitMs));

    Written closed;
    store->close_order(7001, record(closed));
    wait_for(closed);
    EXPECT_TRUE(closed.ok);
    EXPECT_EQ(closed.result, "Order closed");

    Written bumped;
    // An id missing from the held orders is answered inside the call, without a request. A caller
    // must therefore be ready for its callback to run before bump_order returns.
    store->bump_order(424242, record(bumped));
    EXPECT_TRUE(bumped.done);
    EXPECT_EQ(bumped.result, "Order not found");
}

TEST_F(ExchangeStoreTest, BumpingAnOrderResendsItAndCancellingReloadsTheRequests) {
    auto store = make_store(&bus_);
    // Bumping takes its values from the held orders, so they must be loaded first.
    load_and_wait(*store, &ExchangeStore::load_my_orders, &ExchangeStore::my_orders_changed);
    Written bumped;
    store->bump_order(7002, record(bumped));
    wait_for(bumped);
    EXPECT_TRUE(bumped.ok);
    const auto edits = fake_.requests_to("PUT", kOrders + "/7002");
    ASSERT_EQ(edits.size(), 1u);
    // The edit carries the order's present values, with a null for the details and the minimum
    // quantity included, but neither its type nor its item.
    EXPECT_EQ(Json::parse(edits[0].body),
              Json::parse(R"({"quantity": 2000, "markup": 101.5, "planet": "Calypso",
                                                           "details": null, "min_quantity": 250})"));

    QSignalSpy trades(store.get(), &ExchangeStore::trade_requests_changed);
    Written cancelled;
    store->cancel_trade_request(41, record(cancelled));
    wait_for(cancelled);
    EXPECT_TRUE(cancelled.ok);
    EXPECT_EQ(cancelled.result, "Cancelled");
    // The reload's signal comes after the callback, so "Cancelled" is reported while the old
    // requests may still be held.
    ASSERT_TRUE(trades.wait(test::kWaitMs));
}

TEST_F(ExchangeStoreTest, OneCatalogueDownloadAtATime) {
    auto store = make_store(&bus_);
    // Holds the first download open, so that the second call falls into it and returns without a
    // request of its own.
    fake_.add_fault(Fault::delayed("GET", "/api/market/exchange", 300ms));
    QSignalSpy items(store.get(), &ExchangeStore::items_changed);
    store->load_items();
    store->load_items();
    ASSERT_TRUE(items.wait(test::kWaitMs));
    EXPECT_EQ(requests("GET", "/api/market/exchange"), 1u);
    EXPECT_EQ(items.count(), 1);
}

TEST_F(ExchangeStoreTest, AStoreDestroyedBeforeItsReplyDropsIt) {
    auto store = make_store(&bus_);
    fake_.add_fault(Fault::delayed("GET", "/api/market/exchange", 300ms));
    store->load_items();
    // The request must have reached the service before the store goes, or there would be no reply
    // to drop.
    ASSERT_TRUE(fake_.wait_for_requests(1));
    store.reset();
    // A thread may still be listed after it has ended, so the alive flag decides.
    const auto loader_gone = [] {
        for (const auto& thread : active_threads()) {
            if (thread.name == "exchange-load" && thread.alive) return false;
        }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(loader_gone, test::kWaitMs));
    // Delivers whatever the loader posted to the destroyed store. Nothing is compared afterwards;
    // the check is that the test gets through this without a crash.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace vardant::exchange
