// The notification manager on the bus and against the fake: globals with
// rules and fingerprints, trade offers, trade requests, the two polls, the
// ring with its read marks, callbacks and clean-up.
#include <gtest/gtest.h>

#include "client/api/api_events.h"
#include "client/ingestion/ingestion_events.h"
#include "client/notifications/manager.h"
#include "tests/ingestion/feed_test_support.h"

using namespace vardant::ingestion;
using namespace vardant::notifications;
using namespace vardant::api;

namespace vardant {
namespace {

using test::kill_at;
using test::trade_at;

// Collects in made_ what a manager hands to its callback. Rules, clock, bus and service answers
// are set through the base fixture's members, so a test prepares those first and then drives the
// manager by publishing or polling.
class ManagerTest : public test::FeedTest {
protected:
    // Runs before any manager exists, so make_manager starts with this one rule. It lets through
    // only HoF and ATH globals; a test that needs plain kills to notify replaces the rules first.
    ManagerTest() {
        config_.set_notification_rules(Json::parse(
            R"([{"id": "hof-ath", "action": "notify", "priority": 5, "global_types": ["hof", "ath"]}])"));
    }
    // Pass live = false to test what happens before set_live, or polls, which work without it.
    std::unique_ptr<NotificationManager> make_manager(bool live = true) {
        NotificationOptions options;
        // The manager reads the fixture's clock, so clock_.advance moves its cooldowns without
        // waiting.
        options.clock = &clock_;
        auto manager = std::make_unique<NotificationManager>(config_, bus_, client_, options);
        // Registered before set_live so that no notification can be missed. The lambda holds this,
        // which is sound because each manager is a local of the test body and ends before the
        // fixture does.
        manager->on_notification([this](const Notification& notification) { made_.push_back(notification); });
        if (live) manager->set_live();
        return manager;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& notification : made_) out.push_back(notification.title);
        return out;
    }
    // Builds the service's form of a chat global, so one event can arrive by both routes. The id
    // is 1 for every event, which means tests can tell globals apart only by their other fields.
    static Json received(const chat::GlobalEvent& event) {
        return {{"id", 1},
                {"confirmed", true},
                {"timestamp", event.timestamp.to_string()},
                {"type", std::string(chat::value_of(event.global_type))},
                {"player", event.player_name},
                {"target", event.target_name},
                {"value", event.value},
                {"unit", event.value_unit},
                {"location", nullptr},
                {"hof", event.is_hof},
                {"ath", event.is_ath}};
    }

    std::vector<Notification> made_;  // callbacks run on the publishing (test) thread
};

// Time and value are fixed, so two calls with the same player describe the same global and a new
// player name makes a different one.
chat::GlobalEvent hof_kill(const std::string& player = "Nova Hunter") {
    chat::GlobalEvent event = kill_at(*ChatTime::parse("2025-03-01T12:00:00"), player, 1500.0);
    event.is_hof = true;
    return event;
}

// Follows one global through three arrivals (before live, from the chat log, from the service) and
// then one that only the service reports.
TEST_F(ManagerTest, AGlobalNotifiesOnceWhetherItIsSeenOwnOrFromTheService) {
    auto manager = make_manager(false);
    // The same kill notifies when published again after set_live, so an event that arrives before
    // live must not be remembered as already seen.
    bus_.publish(chat::global_event, hof_kill());
    EXPECT_TRUE(made_.empty());  // not live yet
    manager->set_live();

    bus_.publish(chat::global_event, hof_kill());
    // Only the player's case differs from the chat event. The count stays at 1, so duplicates are
    // recognised without regard to case.
    Json upper = received(hof_kill());
    upper["player"] = "NOVA HUNTER";
    bus_.publish(ingested_global_event, upper);
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].source, "global");
    EXPECT_EQ(made_[0].title, "HoF: Nova Hunter");
    EXPECT_EQ(made_[0].body, "Gloomback Young \u2014 1500.00 PED");
    EXPECT_EQ(made_[0].priority, "high");
    // There is no from_server key here, unlike in the service-only case below, which shows that
    // the chat event made this notification.
    EXPECT_EQ(
        write_json(made_[0].metadata, JsonStyle::spaced()),
        R"({"global_type": "kill", "player": "Nova Hunter", "target": "Gloomback Young", "value": 1500.0})");
    // 32 hex digits and 4 hyphens make 36 characters. The third group starts at index 8 + 1 + 4 +
    // 1 = 14, and its first digit is the version.
    EXPECT_EQ(made_[0].id.size(), 36u);
    EXPECT_EQ(made_[0].id[14], '4');  // a version 4 UUID

    const chat::GlobalEvent plain = kill_at(*ChatTime::parse("2025-03-01T12:00:00"), "Mint");
    bus_.publish(chat::global_event, plain);               // no rule matches ...
    bus_.publish(ingested_global_event, received(plain));  // ... and the service copy is silent too
    // A new player gives a new fingerprint, so this copy is not taken for the earlier kill
    // although its id is also 1.
    bus_.publish(ingested_global_event, received(hof_kill("Only Served")));
    ASSERT_EQ(made_.size(), 2u);
    EXPECT_EQ(made_[1].title, "HoF: Only Served");
    EXPECT_EQ(made_[1].metadata["from_server"], true);
}

// The memory of seen globals is bounded at 500 and drops the oldest first. The rule has no
// filters, so every plain kill would notify and silence can only come from a remembered
// fingerprint.
TEST_F(ManagerTest, The501stFingerprintEvictsTheFirst) {
    config_.set_notification_rules(Json::parse(R"([{"id": "all"}])"));
    auto manager = make_manager();
    // Publishes P0 to P500, which is 501 globals, so recording P500 pushes out P0.
    for (int i = 0; i <= 500; ++i)
        bus_.publish(chat::global_event, kill_at(ChatTime(), "P" + std::to_string(i)));
    made_.clear();
    // P0 is forgotten and notifies again. Recording it anew would push out P1, which is why the
    // still remembered one is checked with P2.
    bus_.publish(ingested_global_event, received(kill_at(ChatTime(), "P0")));
    bus_.publish(ingested_global_event, received(kill_at(ChatTime(), "P2")));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Global: P0"}));
}

// Each step changes one thing (sender, item, case, time, ignore list, switch), so the order
// matters: later steps rely on the cooldowns that earlier ones started.
TEST_F(ManagerTest, TradeOffersHoldACooldownPerSenderAndItem) {
    config_.set_trade_chat_notifications_enabled(true);
    auto manager = make_manager();
    // Taken once, so every message carries the same chat time even after clock_ moves on. The
    // cooldown therefore has to run on the manager's clock, not on message times.
    const ChatTime t = test::chat_time(clock_);
    // Clears made_ first, so the titles returned belong to this one message.
    const auto say = [&](const std::string& sender, const std::string& message) {
        made_.clear();
        bus_.publish(chat::trade_chat_event, trade_at(t, message, sender));
        return titles();
    };
    using Titles = std::vector<std::string>;
    const std::string offer = "WTS [Item A] and [Item B] pm offers";
    // One message with two bracketed items gives two notifications, each with its own cooldown.
    EXPECT_EQ(say("Quill Trader", offer), (Titles{"Trade: Quill Trader", "Trade: Quill Trader"}));
    EXPECT_EQ(made_[1].body, "[Item B] in #calytrade");
    EXPECT_EQ(made_[1].priority, "low");
    EXPECT_EQ(write_json(made_[1].metadata, JsonStyle::spaced()),
              R"({"username": "Quill Trader", "item": "Item B", "channel": "#calytrade"})");
    EXPECT_EQ(say("Quill Trader", offer), Titles{});
    EXPECT_EQ(say("quill trader", "WTB [ITEM A]"), Titles{});  // sender and item compared lower-cased
    // The same items from another sender are not held back, as the cooldown belongs to the pair.
    EXPECT_EQ(say("Mint", offer), (Titles{"Trade: Mint", "Trade: Mint"}));
    // The bracketed text is new for Mint, so no cooldown explains the silence: a location link
    // does not count as an item.
    EXPECT_EQ(say("Mint", "meet me at [Calypso, 61234, 75432, 100, Waypoint]"), Titles{});
    // Silent at 299 seconds, notified at 300: the limit itself already counts as expired, and the
    // blocked message in between does not start the wait again.
    clock_.advance(std::chrono::seconds(299));
    EXPECT_EQ(say("Quill Trader", "[Item A]"), Titles{});
    clock_.advance(std::chrono::seconds(1));
    EXPECT_EQ(say("Quill Trader", "[Item A]"), Titles{"Trade: Quill Trader"});

    // The name is given in capitals to show that the ignore list disregards case. The hour's
    // advance rules out the cooldown as the reason for silence.
    manager->update_trade_ignore({"MINT"});
    clock_.advance(std::chrono::hours(1));
    EXPECT_EQ(say("Mint", offer), Titles{});
    // Item C has no cooldown yet, so only the switch can silence it. It takes effect on the
    // running manager without a reload.
    config_.set_trade_chat_notifications_enabled(false);
    EXPECT_EQ(say("Quill Trader", "[Item C]"), Titles{});
}

// All four requests share id 77 and all four notify, so trade requests are not checked for
// duplicates.
TEST_F(ManagerTest, TradeRequestsNotifyWithTheirItemCount) {
    auto manager = make_manager();
    // Json() is null and stands for a request without the item_count key; both that and a count of
    // 0 give an empty body.
    for (const Json& count : {Json(1), Json(3), Json(0), Json()}) {
        Json request = {{"id", 77}, {"partner_name", "Mint"}};
        if (!count.is_null()) request["item_count"] = count;
        bus_.publish(trade_request_event, request);
    }
    ASSERT_EQ(made_.size(), 4u);
    std::vector<std::string> bodies;
    for (const auto& notification : made_) bodies.push_back(notification.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"1 item", "3 items", "", ""}));
    EXPECT_EQ(made_[0].title, "Trade Request from Mint");
    EXPECT_EQ(made_[0].source, "exchange");
    EXPECT_EQ(made_[0].metadata, Json::parse(R"({"trade_request_id": 77})"));
}

// The first poll sets the baseline, so rows that existed before the start are not announced. A row
// added later is announced once, and the third poll, which sees the same row again, stays silent.
TEST_F(ManagerTest, TheFirstServerPollOnlyRecordsAndSignedOutNothingIsAsked) {
    auto manager = make_manager(false);  // the polls do not wait for live
    manager->poll_server_notifications();
    EXPECT_TRUE(made_.empty());
    const int64_t id = feeds_->add_notification("trade", "Mint sent a trade request");
    manager->poll_server_notifications();
    manager->poll_server_notifications();
    ASSERT_EQ(made_.size(), 1u);
    EXPECT_EQ(made_[0].source, "vardant");
    EXPECT_EQ(made_[0].title, "trade");
    EXPECT_EQ(made_[0].body, "Mint sent a trade request");
    EXPECT_EQ(made_[0].server_id, id);
    EXPECT_EQ(made_[0].metadata, Json({{"server_id", id}}));

    // The request log is emptied first so that the earlier polls do not count; without a token the
    // poll must send nothing at all.
    fake_.clear_requests();
    tokens_.set_token(std::nullopt);
    manager->poll_server_notifications();
    EXPECT_TRUE(requests_to("GET", "/api/notifications").empty());
}

// The poll asks for a page of 20; a longer answer is read no further.
TEST_F(ManagerTest, AServerPollReadsNoMoreRowsThanItAskedFor) {
    auto manager = make_manager(false);
    // Uses up the poll that only records. Without it the rows below would be taken as the baseline
    // and nothing would be made.
    manager->poll_server_notifications();
    Json rows = Json::array();
    // 30 rows with ids 100 to 129; reading the first 20 ends at id 119.
    for (int id = 100; id < 130; ++id) rows.push_back({{"id", id}, {"type", "system"}, {"message", "News"}});
    fake_.add_fault(fake::Fault::reply("GET", "/api/notifications", 200, Json{{"rows", rows}}));
    manager->poll_server_notifications();
    ASSERT_EQ(made_.size(), 20u);
    EXPECT_EQ(made_.back().server_id, 119);
}

// Only a change from not live to live, seen after the first poll, notifies. Creator 2 is live in
// every live answer, so a failing exclude list would show as extra notifications.
TEST_F(ManagerTest, StreamsNotifyWhenACreatorGoesLive) {
    const Json live = Json::parse(
        R"({"creators": [{"id": 1, "is_live": true, "name": "Streamer One", "platform": "twitch",
            "stream_title": "Hunting atrox", "game_name": "Entropia Universe"},
            {"id": 2, "is_live": true, "name": "Excluded Two", "platform": "kick"}]})");
    const Json offline = Json::parse(R"({"creators": [{"id": 1, "is_live": false}]})");
    const Json no_creators = Json::parse(R"({"note": "nobody"})");
    struct Case {
        std::string name;
        std::vector<Json> states;
        std::vector<fake::Fault> faults;  // before the second poll
        size_t made;
    };
    // In the first case poll 1 records offline, poll 2 notifies, poll 3 sees no change, poll 4
    // records offline and poll 5 notifies again, which makes 2. An object without creators clears
    // the live state, so the next live answer notifies; an array or a 500 leaves it as it was, so
    // the creator still counts as live.
    const std::vector<Case> cases = {
        {"offline, live, live, offline, live", {offline, live, live, offline, live}, {}, 2},
        {"an answer without creators is nobody live", {live, no_creators, live}, {}, 1},
        {"a body that is no object changes nothing", {live, Json::array(), live}, {}, 0},
        {"a failed poll changes nothing",
         {live, live},
         {fake::Fault::reply("GET", "/api/streams", 500, Json{{"error", "down"}})},
         0},
    };
    config_.set_stream_exclude_list({"excluded two"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        made_.clear();
        feeds_->set_stream_states(Json(c.states));
        // A new manager for each case, so its first poll is again the one that only records.
        auto manager = make_manager(false);
        manager->poll_streams();
        for (const auto& fault : c.faults) fake_.add_fault(fault);
        // Starts at 1 because the first poll is already done. Each fault uses up a poll of its
        // own, so the last case polls 2 + 1 = 3 times and still reaches a live answer after the
        // failure.
        for (size_t i = 1; i < c.states.size() + c.faults.size(); ++i) manager->poll_streams();
        EXPECT_EQ(made_.size(), c.made);
        for (const auto& notification : made_) {
            EXPECT_EQ(notification.title, "Streamer One is live on twitch");
            EXPECT_EQ(notification.body, "Hunting atrox \u2014 Entropia Universe");
            // The answers carry neither channel_url nor viewer_count; the metadata still has both
            // keys, as an empty text and 0.
            EXPECT_EQ(write_json(notification.metadata, JsonStyle::spaced()),
                      R"({"creator_id": 1, "name": "Streamer One", "platform": "twitch", "channel_url": "", )"
                      R"("viewer_count": 0})");
        }
    }

    // Switched off, the poll must not even ask the service, rather than drop the answer.
    fake_.clear_requests();
    config_.set_stream_notifications_enabled(false);
    make_manager()->poll_streams();
    EXPECT_TRUE(requests_to("GET", "/api/streams").empty());
}

TEST_F(ManagerTest, TheRingKeepsTheNewest200WithTheirReadMarks) {
    auto manager = make_manager();
    for (int i = 0; i < 200; ++i)
        bus_.publish(trade_request_event, Json{{"id", i}, {"partner_name", "Mint"}});
    // The list runs from newest to oldest, so the last of 200 is the request with id 0.
    const std::string oldest = manager->get_notifications(200).back().id;
    manager->mark_read(oldest);
    EXPECT_EQ(manager->get_unread_count(), 199u);

    // The 201st entry pushes out id 0, the only one read. Had its read mark stayed behind, the
    // unread count would be 199 instead of 200.
    bus_.publish(trade_request_event, Json{{"id", 200}, {"partner_name", "Mint"}});
    const auto entries = manager->get_notifications(1000);
    ASSERT_EQ(entries.size(), 200u);
    EXPECT_EQ(entries.front().metadata["trade_request_id"], 200);  // newest first
    EXPECT_EQ(entries.back().metadata["trade_request_id"], 1);
    EXPECT_EQ(manager->get_unread_count(), 200u);  // the read mark went with the oldest
    EXPECT_EQ(manager->get_notifications().size(), 50u);

    // Exactly one of these two calls may count: 200 - 1 = 199.
    manager->mark_read(oldest);  // no longer held: nothing changes
    manager->mark_read(entries[3].id);
    EXPECT_EQ(manager->get_unread_count(), 199u);
    manager->mark_all_read();
    EXPECT_EQ(manager->get_unread_count(), 0u);
}

// The throwing callback is registered first, so the second one runs only if the exception is
// caught around each callback. The entry also has to stay in the ring.
TEST_F(ManagerTest, AThrowingCallbackIsLoggedAndTheNextStillRuns) {
    NotificationManager manager(config_, bus_, client_);
    int later = 0;
    manager.on_notification([](const Notification&) { throw std::runtime_error("boom"); });
    manager.on_notification([&](const Notification&) { ++later; });
    manager.set_live();
    bus_.publish(trade_request_event, Json{{"id", 1}});
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(log_.contains("[Vardant.Notifications] Notification callback error: boom"));
    EXPECT_EQ(manager.get_notifications().size(), 1u);
}

// Trade notifications are switched on so that their silence comes from cleanup and not from the
// setting.
TEST_F(ManagerTest, AfterCleanupNoEventCreatesAnything) {
    config_.set_trade_chat_notifications_enabled(true);
    auto manager = make_manager();
    manager->cleanup();
    bus_.publish(chat::global_event, hof_kill());
    // A different player, so the silence cannot be put down to a duplicate of the line above.
    bus_.publish(ingested_global_event, received(hof_kill("Other")));
    bus_.publish(chat::trade_chat_event, trade_at(test::chat_time(clock_), "WTS [Item A]"));
    bus_.publish(trade_request_event, Json{{"id", 1}});
    EXPECT_TRUE(made_.empty());
    // Checks that the subscription itself is gone, not merely that its handler does nothing.
    EXPECT_EQ(bus_.subscriber_count(chat::global_event), 0u);
}

// The first rule has a text as priority and the second has no id. Neither may stop the third from
// loading, and its kill filter lets a plain kill through.
TEST_F(ManagerTest, RulesThatFailToLoadAreSkippedAndTheRestWork) {
    config_.set_notification_rules(Json::parse(
        R"([{"id": "bad", "priority": "high"}, {"action": "notify"}, {"id": "kills", "global_types": ["kill"]}])"));
    auto manager = make_manager();
    bus_.publish(chat::global_event, kill_at(ChatTime(), "Mint"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Global: Mint"}));

    // With an empty list no rule matches, so made_ stays at 1. Each publish uses a new player,
    // which keeps duplicates out of the result.
    config_.set_notification_rules(Json::array());
    manager->reload_config();
    bus_.publish(chat::global_event, kill_at(ChatTime(), "Other"));
    EXPECT_EQ(made_.size(), 1u);
    // Replaces the rules directly, without going through the stored configuration.
    manager->update_rules({GlobalNotificationRule::from_dict(Json{{"id", "x"}})});
    bus_.publish(chat::global_event, kill_at(ChatTime(), "Third"));
    EXPECT_EQ(made_.size(), 2u);
}

}  // namespace
}  // namespace vardant
