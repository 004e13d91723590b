// The whole road of globals and trade offers: chat lines appended to the log
// reach the fake service (a child process) as gzip uploads, their stored rows
// go once processed, the manager raises the user's notifications, and
// globals confirmed by the service come back through the receiver.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <mutex>

#include "client/api/http_client.h"
#include "client/api/vardant_client.h"
#include "client/auth/oauth_client.h"
#include "client/auth/token_store.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/ingestion/ingestion_events.h"
#include "client/ingestion/receiver.h"
#include "client/ingestion/uploader.h"
#include "client/notifications/manager.h"
#include "client/platform/fake/memory_credential_backend.h"
#include "client/platform/url_opener.h"
#include "tests/api/api_test_support.h"
#include "tests/ingestion/feed_test_support.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

using namespace vardant::chat;
using namespace vardant::ingestion;
using namespace vardant::notifications;
using namespace vardant::api;

namespace vardant {
namespace {

using std::chrono::seconds;

// Runs the watcher, uploader, receiver and notification manager on one event bus against a fake
// service in another process. Lines appended to a chat log are followed through to the uploads the
// service recorded, the rows left in the database and the notifications raised. A second uploader
// with its own bus and token plays another user, so that globals can be confirmed and come back
// through the receiver. Results arrive asynchronously, so the test waits for conditions with a
// deadline, and listeners are set up before the watcher starts.
constexpr const char* kUserToken = "e2e-user-token";
constexpr const char* kOtherToken = "e2e-other-token";

class NoBrowser : public platform::UrlOpener {
public:
    // Reports success without opening anything. The test signs in from a stored token, so no login
    // page is needed.
    bool open(const std::string&) override { return true; }
};

// The fake service in its own process and its control routes.
class FakeProcess {
public:
    const std::string& base() const { return base_; }

    // Throws on a transport failure or a status of 400 and above, so a broken control call ends
    // the test instead of passing for an empty list. An empty answer becomes a null value.
    Json control(api::HttpMethod method, const std::string& path, const Json& body = nullptr) {
        api::HttpRequest request;
        request.method = method;
        request.url = base_ + "/__fake" + path;
        // A null body, the default, sends no body at all rather than the JSON text null.
        if (!body.is_null()) request.body = api::HttpBody::json(body);
        const api::HttpResult result = http_.send(request);
        if (!result.has_response() || result.response().status >= 400) {
            throw std::runtime_error("control " + path + " failed: " + result.description());
        }
        return result.response().body.empty() ? Json() : Json::parse(result.response().body);
    }
    // The items of every upload to `path`, in order.
    std::vector<Json> uploaded(const std::string& path) {
        std::vector<Json> items;
        for (const Json& request : control(api::HttpMethod::get, "/requests")) {
            // The receiver polls the same path that the uploader posts to, so the method has to be
            // checked as well.
            if (request["method"] != "POST" || request["path"] != path) continue;
            const Json body = Json::parse(request["body"].get<std::string>());
            // Takes the first member whatever it is called, so one reader serves globals and
            // trades. It relies on the item list being the first member of the body.
            for (const Json& item : body.begin().value()) items.push_back(item);
        }
        return items;
    }
    // Counts requests of any method, so polls and uploads to the path both add to it.
    size_t count_requests(const std::string& path) {
        size_t count = 0;
        for (const Json& request : control(api::HttpMethod::get, "/requests"))
            count += request["path"] == path;
        return count;
    }

private:
    test::FakeServiceProcess process_{{kUserToken, kOtherToken}};
    // Members are initialised in the order they are declared, so the process has to stay above
    // this line, which asks it for its address.
    std::string base_ = process_.site_base();
    api::HttpClient http_;
};

// Turns the ISO form into the form of the chat log by replacing the character after the
// ten-character date: "2024-01-01T00:00:00" becomes "2024-01-01 00:00:00".
std::string line_time(const ChatTime& time) {
    std::string text = time.to_string();
    text[10] = ' ';
    return text;
}

TEST(IngestionNotificationsE2E, ChatLinesToUploadsNotificationsAndBack) {
    log::init(true);
    test::ScopedHome home;
    test::TempDir dir;
    test::LogCapture log;
    FakeProcess fake;

    AppConfig config;
    config.set_vardant_base_url(fake.base());
    config.set_chat_log_path((dir / "chat.log").string());
    config.set_notification_rules(Json::parse(
        R"([{"id": "hof-ath", "action": "notify", "priority": 5, "global_types": ["hof", "ath"]}])"));
    config.set_trade_chat_notifications_enabled(true);
    config.set_ingestion_receive_interval_seconds(1);
    // The log exists but is empty when the watcher starts, so the globals and trades checked below
    // come from lines appended later.
    test::write_file(dir / "chat.log", "");
    EventBus bus;
    Database db(dir / "vardant.db");

    platform::MemoryCredentialBackend backend;
    auth::TokenStore store(backend);
    // The token is saved before the OAuth client is created. That client gets a second store over
    // the same backend, finds the token there and is signed in from the start.
    ASSERT_TRUE(store
                    .save({kUserToken, "e2e-refresh",
                           auth::utc_now_micros(system_clock()) + std::chrono::hours(24), "ingestion:write"})
                    .ok);
    NoBrowser browser;
    auto oauth = auth::OAuthClient::create(config, bus, auth::TokenStore(backend), browser);
    ASSERT_TRUE(oauth->is_authenticated());
    auto client = std::make_shared<VardantClient>(config, *oauth, &bus);

    // The callback may run on another thread than the test, so the list is guarded and readers get
    // a copy. Both are declared before the manager and therefore outlive it.
    std::mutex made_mutex;
    std::vector<Notification> made;
    NotificationManager manager(config, bus, client);
    manager.on_notification([&](const Notification& notification) {
        std::lock_guard lock(made_mutex);
        made.push_back(notification);
    });
    // This subscription must exist before the watcher starts, or the end of catch-up could pass
    // unnoticed and the manager would not be set live.
    Subscription live(bus, catchup_complete_event, [&] { manager.set_live(); });
    const auto notifications = [&] {
        std::lock_guard lock(made_mutex);
        return made;
    };
    test::EventRecorder<Json> received(bus, ingested_global_event);

    IngestionOptions options;
    options.timing.realtime_flush_delay = seconds(1);
    options.timing.interval_unit = std::chrono::milliseconds(200);
    IngestionUploader uploader(bus, client, config, &db, options);
    IngestionReceiver receiver(bus, client, config, nullptr, options);
    ChatLogWatcher watcher(config, bus, db, true);
    uploader.start();
    receiver.start();
    watcher.start();
    // Zero re-buffered rows show that nothing was queued from the database before the lines are
    // written, so the later uploads stem from the log.
    ASSERT_TRUE(
        log.wait_for("[Vardant.Ingestion.Upload] Re-buffered 0 globals and 0 trades from local DB for upload",
                     seconds(30)));

    const ChatTime start = system_clock().local_now().time;
    const std::vector<std::string> messages = {
        "[Globals] [] Nova Hunter killed a creature (Gloomback Young) with a value of 55 PED at Amber Ridge!",
        "[Globals] [] Team \"Red Dawn\" killed a creature (Stonejaw Old) with a value of 120 PED!",
        "[Globals] [] Nova Hunter killed a creature (Gloomback Young) with a value of 1500 PED! A record has "
        "been "
        "added to the Hall of Fame!",
        "[Globals] [] Nova Hunter constructed an item (Shiny Blade) worth 900 PED! ALL TIME HIGH",
        "[Globals] [] Nova Hunter has found a rare item (Odd Gem) with a value of 50 PEC!",
        "[#calytrade] [Quill Trader] WTS [Item A] and [Item B] pm offers",
        "[#calytrade] [Quill Trader] meet me at [Calypso, 61234, 75432, 100, Waypoint]",
        "[#calytrade] [Quill Trader] hello everyone",
        "[#calytrade] [Mint] LF looking  for [x] sellingx",
    };
    std::string lines;
    for (size_t i = 0; i < messages.size(); ++i) {
        // Each line gets its own second, start + i, which lets the checks below tell which line an
        // uploaded global came from.
        lines += line_time(start.plus_seconds(static_cast<int64_t>(i))) + " " + messages[i] + "\n";
    }
    {
        // Binary mode keeps each line end a single newline on every platform. The enclosing block
        // closes the stream, so the text is flushed before the waiting begins.
        std::ofstream out(dir / "chat.log", std::ios::binary | std::ios::app);
        out << lines;
    }

    // Uploads: every global once and in line order, three of the four trade lines.
    ASSERT_TRUE(test::wait_until(
        [&] {
            // Waiting for at least the expected number and then asserting the exact number makes a
            // surplus upload fail at the comparison instead of running into the timeout.
            return fake.uploaded("/api/ingestion/globals").size() >= 5 &&
                   fake.uploaded("/api/ingestion/trade").size() >= 3;
        },
        seconds(60)));
    const std::vector<Json> globals = fake.uploaded("/api/ingestion/globals");
    ASSERT_EQ(globals.size(), 5u);
    // Comparing the serialised text also pins the member order and the number format, such as 55.0
    // for the 55 in the chat line.
    EXPECT_EQ(
        write_json(globals[0], JsonStyle::spaced()),
        fmt::format(
            R"({{"timestamp": "{}", "type": "kill", "player": "Nova Hunter", "target": "Gloomback Young", )"
            R"("value": 55.0, "unit": "PED", "location": "Amber Ridge", "hof": false, "ath": false, )"
            R"("occurrence": 1}})",
            start.to_string()));
    std::vector<std::string> kinds;
    for (const Json& global : globals) {
        kinds.push_back(global["type"].get<std::string>() + "@" + global["timestamp"].get<std::string>());
        EXPECT_EQ(global["occurrence"], 1);
    }
    // The third line stays a plain "kill" at start + 2 although it set a record: the Hall of Fame
    // mark is a separate field, not a type.
    EXPECT_EQ(kinds,
              (std::vector<std::string>{
                  "kill@" + start.to_string(), "team_kill@" + start.plus_seconds(1).to_string(),
                  "kill@" + start.plus_seconds(2).to_string(), "craft@" + start.plus_seconds(3).to_string(),
                  "rare_item@" + start.plus_seconds(4).to_string()}));
    std::vector<std::string> trades;
    for (const Json& trade : fake.uploaded("/api/ingestion/trade")) trades.push_back(trade["message"]);
    EXPECT_EQ(trades, (std::vector<std::string>{"WTS [Item A] and [Item B] pm offers",
                                                "meet me at [Calypso, 61234, 75432, 100, Waypoint]",
                                                "LF looking  for [x] sellingx"}));

    // Processed rows are gone; the row the filter dropped stays.
    ASSERT_TRUE(test::wait_until(
        [&] { return db.get_all_globals().empty() && db.get_all_trades().size() == 1; }, seconds(30)));
    EXPECT_EQ(db.get_all_trades()[0]["message"], "hello everyone");

    // The user's own notifications.
    const auto printed = [&] {
        std::vector<std::string> out;
        for (const auto& n : notifications()) {
            out.push_back(n.title + " | " + n.body + " | " + n.source + " | " + n.priority);
        }
        return out;
    };
    // The rule matches two of the five globals, those at start + 2 and start + 3. The first trade
    // names two items and gives two notifications, while the waypoint message is uploaded but
    // raises none.
    const std::vector<std::string> expected = {
        "HoF: Nova Hunter | Gloomback Young \u2014 1500.00 PED | global | high",
        "ATH! Nova Hunter | Shiny Blade \u2014 900.00 PED | global | high",
        "Trade: Quill Trader | [Item A] in #calytrade | trade_chat | low",
        "Trade: Quill Trader | [Item B] in #calytrade | trade_chat | low",
        "Trade: Mint | [x] in #calytrade | trade_chat | low",
    };
    ASSERT_TRUE(test::wait_until([&] { return printed().size() >= expected.size(); }, seconds(30)));
    EXPECT_EQ(printed(), expected);

    // Another client uploads the same Hall of Fame global: confirmed, it comes
    // back once, and the user has seen it already.
    EventBus other_bus;
    // The second client acts as a different user, and its separate bus keeps its globals from
    // reaching the first user's manager directly.
    test::FixedTokenSource other_tokens(kOtherToken);
    auto other_client = std::make_shared<VardantClient>(config, other_tokens);
    // This uploader has no database and is never started, so the test calls flush itself after
    // each publish.
    IngestionUploader other(other_bus, other_client, config, nullptr, options);
    GlobalEvent hof;
    // Time, player, target and value repeat the third chat line, so the service can match this
    // upload with the one from the first client.
    hof.timestamp = start.plus_seconds(2);
    hof.player_name = "Nova Hunter";
    hof.target_name = "Gloomback Young";
    hof.value = 1500;
    hof.value_unit = "PED";
    hof.is_hof = true;
    other_bus.publish(global_event, hof);
    other.flush();
    const auto published_ids = [&] {
        std::vector<int64_t> ids;
        for (const Json& record : received.payloads()) ids.push_back(record["id"]);
        return ids;
    };
    ASSERT_TRUE(test::wait_until([&] { return published_ids().size() == 1; }, seconds(30)));
    // Three more requests to the path after the first arrival give a repeated publish the chance
    // to show. Without this wait, the check for a single record could pass too early.
    const size_t polls = fake.count_requests("/api/ingestion/globals");
    ASSERT_TRUE(test::wait_until([&] { return fake.count_requests("/api/ingestion/globals") >= polls + 3; },
                                 seconds(30)));
    EXPECT_EQ(published_ids().size(), 1u);
    EXPECT_EQ(received.payloads()[0]["player"], "Nova Hunter");
    EXPECT_EQ(notifications().size(), expected.size());

    // A Hall of Fame global only the other client saw, confirmed by the service.
    hof.player_name = "Solo Hunter";
    // A new player and value make this a different global from the one before; the remaining
    // fields are reused.
    hof.value = 2000;
    other_bus.publish(global_event, hof);
    other.flush();
    // Zero means not found, and the assertion below stops the test before a confirmation is sent
    // for such an id.
    int64_t solo_id = 0;
    for (const Json& stored : fake.control(api::HttpMethod::get, "/feeds/globals")) {
        if (stored["record"]["player"] == "Solo Hunter") solo_id = stored["id"];
    }
    ASSERT_NE(solo_id, 0);
    // One client alone has reported this global, so the test confirms it through a control route
    // instead of a second upload.
    fake.control(api::HttpMethod::post, "/feeds/globals/" + std::to_string(solo_id) + "/confirm");
    // The five notifications from the chat lines plus this one make six.
    ASSERT_TRUE(test::wait_until([&] { return notifications().size() == expected.size() + 1; }, seconds(30)));
    const Notification sixth = notifications().back();
    EXPECT_EQ(sixth.title, "HoF: Solo Hunter");
    EXPECT_EQ(sixth.metadata["from_server"], true);

    // The watcher stops first because it feeds the others, and the manager is cleaned up last
    // because the rest could still hand it events until they have stopped.
    watcher.stop();
    receiver.stop();
    uploader.stop();
    other.stop();
    manager.cleanup();
}

}  // namespace
}  // namespace vardant
