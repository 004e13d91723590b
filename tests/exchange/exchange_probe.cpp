// Drives one exchange store and one favourites store from standard input,
// for checks across processes:
//   vardant-exchange-probe --site-base URL [--token T] [--poll-ms N]
// Commands, one a line: items, orders, inventory, trades, book ID, prices ID,
// poll on|off, create JSON, close ID, bump-all, trade ORDER_ID QTY (an order
// of a book loaded before), fav-add ID, fav-merge, sync, quit.
// Prints "ready", then "signal NAME [ARGS]", "event trade_request JSON",
// "notification TITLE | BODY", "result OP true|false JSON", and "sync" once
// every call started before it has been answered and applied. Not shipped.
#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "client/api/api_events.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/notifications/manager.h"
#include "tests/api/api_test_support.h"

namespace {

using vardant::Json;
using vardant::JsonStyle;
using vardant::write_json;
namespace exchange = vardant::exchange;

// Held for one whole line, so lines printed from different threads do not mix.
std::mutex output_mutex;

// std::endl flushes after the line, so a process reading a pipe sees it at once and not when a
// buffer fills.
void print(const std::string& line) {
    std::lock_guard lock(output_mutex);
    std::cout << line << std::endl;
}

std::string json_text(const Json& value) { return write_json(value, JsonStyle::spaced()); }

// Finds the stores' workers by the start of their thread names; rfind with position 0 matches at
// the beginning alone. A worker named otherwise would go unnoticed by sync(). The "probe-stdin"
// thread does not match, so waiting for input does not hold a sync back.
bool worker_running() {
    for (const auto& thread : vardant::active_threads()) {
        if (thread.alive &&
            (thread.name.rfind("exchange-", 0) == 0 || thread.name.rfind("favourites-", 0) == 0))
            return true;
    }
    return false;
}

// Owns both stores, prints their signals and carries out the commands. main() posts each input
// line to the Qt loop's thread, so handle() runs there, one line after another.
class Probe {
public:
    Probe(std::shared_ptr<vardant::api::VardantClient> client, vardant::EventBus& bus,
          exchange::ExchangeTiming timing)
        : store_(client, &bus, exchange::ExchangeStoreOptions{nullptr, timing}), favourites_(client) {
        using S = exchange::ExchangeStore;
        // Connected before a command can arrive, so no signal of a command is missed. These
        // lambdas have no receiver object and therefore run in the thread that emits, which is why
        // print() locks.
        QObject::connect(&store_, &S::items_changed, [] { print("signal items_changed"); });
        QObject::connect(&store_, &S::my_orders_changed, [] { print("signal my_orders_changed"); });
        QObject::connect(&store_, &S::inventory_changed, [] { print("signal inventory_changed"); });
        QObject::connect(&store_, &S::trade_requests_changed, [] { print("signal trade_requests_changed"); });
        QObject::connect(&store_, &S::item_orders_changed,
                         [](qint64 id) { print("signal item_orders_changed " + std::to_string(id)); });
        QObject::connect(&store_, &S::exchange_prices_changed,
                         [](qint64 id) { print("signal exchange_prices_changed " + std::to_string(id)); });
        QObject::connect(&store_, &S::loading_changed, [](const QString& key, bool loading) {
            print("signal loading_changed " + key.toStdString() + (loading ? " true" : " false"));
        });
        QObject::connect(&store_, &S::error_occurred, [](const QString& context, const QString& message) {
            print("signal error_occurred " + context.toStdString() + " " + message.toStdString());
        });
        QObject::connect(&favourites_, &exchange::FavouritesStore::changed,
                         [] { print("signal favourites_changed"); });
    }

    // Takes the first word as the command and keeps the remainder whole, so the JSON after
    // "create" may contain spaces.
    void handle(const std::string& line) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string rest;
        std::getline(in >> std::ws, rest);
        // Called by the commands that need an id, so "items" never parses an empty text. A missing
        // or non-numeric id makes stoll throw, which is reported as a bad command below.
        const auto id = [&] { return static_cast<int64_t>(std::stoll(rest)); };
        try {
            // An empty line matches no command and is reported as unknown. For "poll", a remainder
            // other than exactly "on" stops the polling.
            if (command == "items")
                store_.load_items();
            else if (command == "orders")
                store_.load_my_orders();
            else if (command == "inventory")
                store_.load_inventory();
            else if (command == "trades")
                store_.load_trade_requests();
            else if (command == "book")
                store_.load_item_orders(id());
            else if (command == "prices")
                store_.load_exchange_prices(id());
            else if (command == "poll")
                rest == "on" ? store_.start_polling() : store_.stop_polling();
            else if (command == "create")
                store_.create_order(Json::parse(rest), result("create"));
            else if (command == "close")
                store_.close_order(id(), result("close"));
            else if (command == "bump-all")
                store_.bump_all_orders(result("bump-all"));
            else if (command == "trade")
                trade(rest);
            else if (command == "fav-add")
                favourites_.add_favourite(id());
            else if (command == "fav-merge")
                favourites_.load_from_server();
            else if (command == "sync")
                sync();
            else if (command == "quit")
                QCoreApplication::quit();
            else
                print("unknown command " + command);
        } catch (const std::exception& error) {
            // Reported and dropped, so a malformed number or JSON text does not end the probe: no
            // exception may leave a handler run by the Qt loop.
            print("bad command " + line + ": " + error.what());
        }
    }

private:
    // The operation's name is copied into the callback, which can run long after handle() has
    // returned.
    static exchange::WriteCallback result(std::string op) {
        return [op](bool ok, const Json& value) {
            print("result " + op + (ok ? " true " : " false ") + json_text(value));
        };
    }

    // Looks for the order in the books the store already holds and requests none itself, so a
    // "book" command for the item has to be answered first.
    void trade(const std::string& rest) {
        std::istringstream in(rest);
        // A number missing from the line leaves its zero, which is then used as it is.
        int64_t order_id = 0;
        int64_t quantity = 0;
        in >> order_id >> quantity;
        // Books are reached through the catalogue, so the item must be in the lookup as well as
        // have a loaded book.
        for (const auto& [item_id, item] : store_.item_lookup()) {
            const exchange::OrderBook* book = store_.get_item_orders(item_id);
            if (!book) continue;
            for (const Json* side : {&book->buy, &book->sell}) {
                for (const Json& order : *side) {
                    // An order without an id yields null here, which equals no number, so it is
                    // passed over without an exception.
                    if (order.value("id", Json()) == order_id) {
                        store_.create_trade_request(order, quantity, result("trade"));
                        // Stops at the first match, so one command sends one request and prints
                        // one result.
                        return;
                    }
                }
            }
        }
        // Goes through json_text so the message is a quoted JSON string, like the value of the
        // other results.
        print("result trade false " + json_text("Order not found"));
    }

    // Prints once the workers under way ended and what they posted ran.
    void sync() {
        // Looks again after 10 ms by timer instead of blocking, because the workers' answers need
        // this thread's event loop to be applied.
        if (worker_running()) {
            QTimer::singleShot(10, [this] { sync(); });
            return;
        }
        // Printing directly would overtake results still waiting in the queue; a queued call takes
        // its place behind those already posted.
        QMetaObject::invokeMethod(
            qApp, [] { print("sync"); }, Qt::QueuedConnection);
    }

    exchange::ExchangeStore store_;
    exchange::FavouritesStore favourites_;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Drives the exchange stores from standard input"};
    std::string site_base;
    std::optional<std::string> token;
    int poll_ms = 0;
    cli.add_option("--site-base", site_base, "Base address of the site")->required();
    cli.add_option("--token", token, "Access token of the signed-in user");
    cli.add_option("--poll-ms", poll_ms, "Period of all three polls in milliseconds");
    CLI11_PARSE(cli, argc, argv);

    QCoreApplication app(argc, argv);
    vardant::AppConfig config;
    config.set_vardant_base_url(site_base);
    vardant::test::FixedTokenSource tokens(token);
    vardant::EventBus bus;
    auto client = std::make_shared<vardant::api::VardantClient>(config, tokens, &bus);
    bus.subscribe(vardant::api::trade_request_event,
                  [](const Json& request) { print("event trade_request " + json_text(request)); });
    vardant::notifications::NotificationManager notifications(config, bus, client);
    notifications.on_notification([](const vardant::notifications::Notification& note) {
        print("notification " + note.title + " | " + note.body);
    });
    notifications.set_live();

    exchange::ExchangeTiming timing;
    // Without the option, or with zero or a negative number, the store's default periods stay.
    // With 200, the three of them become 200 ms.
    if (poll_ms > 0)
        timing = {std::chrono::milliseconds(poll_ms), std::chrono::milliseconds(poll_ms),
                  std::chrono::milliseconds(poll_ms)};
    Probe probe(client, bus, timing);
    // Reading blocks, so it has a thread of its own and the Qt loop stays free for timers and
    // answers.
    vardant::start_thread(
        "probe-stdin",
        [&probe] {
            std::string line;
            while (std::getline(std::cin, line)) {
                // The line is captured by copy, since the reader overwrites its buffer before the
                // loop gets to the command. Queued calls keep the input order.
                QMetaObject::invokeMethod(
                    qApp, [&probe, line] { probe.handle(line); }, Qt::QueuedConnection);
            }
            // The end of input acts like "quit". It is queued behind the lines read before it, so
            // they are still handled, but calls they started are not waited for.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        },
        /*daemon*/ true);
    print("ready");
    const int status = app.exec();
    // Closed while the probe, the notifications and the bus still exist; they are destroyed as
    // main() returns.
    client->close();
    return status;
}
