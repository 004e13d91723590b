// The uploader through the real site client against the fake: numbering,
// limits, the trade filter, re-buffers, signed-out flushes and the worker.
#include <gtest/gtest.h>

#include "client/ingestion/ingestion_events.h"
#include "client/ingestion/upload_items.h"
#include "tests/ingestion/uploader_test_support.h"
#include "tests/support/wait.h"

using namespace vardant::ingestion;

namespace vardant {
namespace {

using test::kill_at;
using test::trade_at;

class UploaderFlowTest : public test::UploaderTest {
protected:
    // Joins the trades received into one list of texts, so that an expected list checks both what
    // went out and in which order.
    std::vector<std::string> posted_messages() const {
        std::vector<std::string> messages;
        for (const Json& item : posted_items(kTradesPath)) messages.push_back(item["message"]);
        return messages;
    }
};

TEST_F(UploaderFlowTest, GlobalsGoOutNumberedAndWithinTheLimits) {
    auto uploader = make_uploader();
    const ChatTime t = test::chat_time(clock_);
    // The same global five times: the one at 270 would be the fourth and is capped at 3, and the
    // one at 600 comes more than five minutes later and starts at 1.
    for (const int64_t seconds : {0, 120, 240, 270, 600})
        bus_.publish(chat::global_event, kill_at(t.plus_seconds(seconds)));
    bus_.publish(chat::global_event, kill_at(t, std::string(201, 'p')));
    // Its location makes it a different global from the one at the same time, so it is numbered 1
    // and is the sixth and last item sent.
    chat::GlobalEvent far_away = kill_at(t);
    far_away.location = std::string(250, 'l');
    bus_.publish(chat::global_event, far_away);
    // Recording starts only here because buffering an item publishes a status too; what is left to
    // count is the one from the flush.
    test::EventRecorder<IngestionStatus> status(bus_, ingestion_status_event);

    uploader->flush();

    std::vector<int> occurrences;
    for (const Json& item : posted_items(kGlobalsPath)) occurrences.push_back(item["occurrence"]);
    EXPECT_EQ(occurrences, (std::vector<int>{1, 2, 3, 3, 1, 1}));
    EXPECT_EQ(posted_items(kGlobalsPath).back()["location"], std::string(200, 'l'));
    EXPECT_TRUE(
        log_.contains("[Vardant.Ingestion.Upload] Dropping global: player name too long (201 chars)"));
    ASSERT_EQ(status.count(), 1u);
    EXPECT_EQ(status.payloads()[0].pending, 0u);
}

TEST_F(UploaderFlowTest, OnlyRecentTradeOffersGoOutAlsoAfterARebuffer) {
    auto uploader = make_uploader();
    const ChatTime now = test::chat_time(clock_);
    for (const char* message :
         {"[ab] cheap", "got [a]", "LF amps", "looking  for amps", "selling", "sellers here"}) {
        bus_.publish(chat::trade_chat_event, trade_at(now, message));
    }
    // It has a trade word, so its age of 25 hours alone keeps it back.
    bus_.publish(chat::trade_chat_event, trade_at(now.plus_seconds(-25 * 3600), "WTS old rifle"));
    uploader->flush();
    EXPECT_EQ(posted_messages(),
              (std::vector<std::string>{"[ab] cheap", "LF amps", "looking  for amps", "selling"}));

    // posted_messages() reads the recorded requests, so those of the first flush have to be
    // cleared away.
    fake_.clear_requests();
    store_trade(now.plus_seconds(-25 * 3600), "WTS old rifle");
    store_trade(now, "WTB new rifle");
    store_trade(now, "hello everyone");
    // The 3 counts the rows read, before the filter: the old offer and the greeting are among
    // them, and one message goes out.
    rebuffer(0, 3);
    uploader->flush();
    EXPECT_EQ(posted_messages(), (std::vector<std::string>{"WTB new rifle"}));
    // Rows the filter drops stay, to be filtered again at the next re-buffer.
    EXPECT_EQ(db_->get_all_trades().size(), 2u);
}

TEST_F(UploaderFlowTest, ARebufferReplacesTheBuffersWithTheStoredRowsNumberedAfresh) {
    auto uploader = make_uploader();
    const ChatTime t = test::chat_time(clock_);
    // Not in the database, so the re-buffer discards it: 3 are pending rather than 4, and this
    // player is absent from what is sent.
    bus_.publish(chat::global_event, kill_at(t, "Already Buffered"));
    for (const int64_t seconds : {0, 60, 120}) {
        db_->insert_global(t.plus_seconds(seconds).to_string(), "kill", "Nova Hunter", "Gloomback Young",
                           55.0, "PED", "Amber Ridge");
    }
    test::EventRecorder<IngestionStatus> status(bus_, ingestion_status_event);
    rebuffer(3, 0);
    // rebuffer() waits for the log line alone, so the status has to be awaited separately.
    ASSERT_TRUE(test::wait_until([&] { return status.count() == 1; }));
    EXPECT_EQ(status.payloads()[0].pending, 3u);

    uploader->flush();
    std::vector<std::string> sent;
    for (const Json& item : posted_items(kGlobalsPath)) {
        sent.push_back(item["player"].get<std::string>() + "#" +
                       std::to_string(item["occurrence"].get<int>()));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"Nova Hunter#1", "Nova Hunter#2", "Nova Hunter#3"}));
    // Accepted rows are deleted, which keeps a later re-buffer from sending them again.
    EXPECT_TRUE(db_->get_all_globals().empty());
}

TEST_F(UploaderFlowTest, SignedOutNothingIsSentAndTheItemsSurviveTheStop) {
    tokens_.set_token(std::nullopt);
    auto uploader = make_uploader();
    test::EventRecorder<IngestionStatus> status(bus_, ingestion_status_event);
    bus_.publish(chat::global_event, kill_at(test::chat_time(clock_)));
    bus_.publish(chat::trade_chat_event, trade_at(test::chat_time(clock_), "WTS rifle"));
    // One status per buffered item. The flush below adds none, since without a token it sends
    // nothing.
    ASSERT_EQ(status.count(), 2u);

    uploader->flush();
    EXPECT_TRUE(fake_.requests().empty());
    EXPECT_EQ(status.count(), 2u);

    uploader->stop();
    EXPECT_TRUE(fake_.requests().empty());
    EXPECT_EQ(db_->load_pending_ingestion("global").size(), 1u);
    EXPECT_EQ(db_->load_pending_ingestion("trade").size(), 1u);
    // Ends the first uploader before the next is made, as a restart would; two at once would
    // listen on the same bus.
    uploader.reset();

    auto next = make_uploader();
    EXPECT_EQ(next->pending(), 2u);
    EXPECT_TRUE(
        log_.contains("[Vardant.Ingestion.Upload] Recovered 1 pending globals from previous session"));
    EXPECT_TRUE(log_.contains("[Vardant.Ingestion.Upload] Recovered 1 pending trades from previous session"));
}

TEST_F(UploaderFlowTest, ItemsTheServiceFindsInvalidAreLoggedAndCountAsProcessed) {
    Json good = global_item(kill_at(test::chat_time(clock_)));
    good["occurrence"] = 1;
    Json bad = good;
    bad.erase("unit");
    // Has to be saved before the uploader is made, because pending items are recovered at
    // construction. The order puts the item without a unit at index 1, the index named in the log.
    db_->save_pending_ingestion("global", {good, bad});
    auto uploader = make_uploader();
    uploader->flush();
    EXPECT_TRUE(log_.find_containing("[Vardant.Ingestion.Upload] Global validation error at index 1: "));
    EXPECT_TRUE(log_.contains("[Vardant.Ingestion.Upload]   Rejected event: " +
                              write_json(bad, JsonStyle::spaced())));
    EXPECT_TRUE(
        log_.contains("[Vardant.Ingestion.Upload] Global chunk: 1 accepted, 0 dup, 0 conflict, 1 invalid"));
    EXPECT_TRUE(db_->load_pending_ingestion("global").empty());
    EXPECT_EQ(uploader->pending(), 0u);
}

TEST_F(UploaderFlowTest, TheWorkerFlushesOnTheTimerAndSoonAfterEachItemOnceLive) {
    IngestionTiming timing = quick_timing();
    timing.interval_unit = std::chrono::milliseconds(10);  // 30 units: 300 ms
    auto uploader = make_uploader(timing);
    uploader->start();
    EXPECT_TRUE(log_.contains("[Vardant.Ingestion.Upload] Uploader started (interval=30s)"));
    const ChatTime t = test::chat_time(clock_);
    // Until the catch-up is complete an item waits for the timer, so this one goes out through the
    // 300 ms interval.
    bus_.publish(chat::global_event, kill_at(t, "By Timer"));
    ASSERT_TRUE(test::wait_until([&] { return posted_items(kGlobalsPath).size() == 1; }));

    // With units of 10 ms, 360000 comes to 3600 seconds. It is set after the first upload, so that
    // the timer cannot be what sends the live items below.
    config_.set_ingestion_upload_interval_seconds(360000);  // an hour: from now on only requests flush
    bus_.publish(chat::catchup_complete_event);
    // The re-buffer replaces the buffers with the stored rows, here none, so a live item published
    // before it is done could be thrown away.
    ASSERT_TRUE(log_.wait_for(
        "[Vardant.Ingestion.Upload] Re-buffered 0 globals and 0 trades from local DB for upload"));
    EXPECT_TRUE(
        log_.contains("[Vardant.Ingestion.Upload] Catchup complete, real-time flush enabled (delay=5s)"));
    bus_.publish(chat::global_event, kill_at(t, "Live One"));
    bus_.publish(chat::global_event, kill_at(t, "Live Two"));
    ASSERT_TRUE(test::wait_until([&] { return posted_items(kGlobalsPath).size() == 3; }));
    EXPECT_EQ(posted_items(kGlobalsPath)[2]["player"], "Live Two");

    uploader->stop();
    EXPECT_TRUE(log_.contains("[Vardant.Ingestion.Upload] Uploader stopped"));
}

}  // namespace
}  // namespace vardant
