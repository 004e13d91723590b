// The receiver with scripted answers of the fake, the fake clock and the
// request log: confirmation, held globals, cursors, dedupe and pruning.
#include <gtest/gtest.h>

#include <atomic>

#include "client/ingestion/global_ids.h"
#include "client/ingestion/ingestion_events.h"
#include "client/ingestion/receiver.h"
#include "tests/ingestion/feed_test_support.h"
#include "tests/support/wait.h"

using namespace vardant::ingestion;

namespace vardant {
namespace {

using fake::Fault;

// Drives the receiver mostly by calling its poll methods directly, so no loop timing decides the
// outcome. A typical test queues answers on the fake, polls once for each, and checks the records
// published on the bus, the cursor held and the `since` value of each request. Time for held
// globals passes when a test advances the fake clock. Two tests differ: one exercises the set of
// published ids on its own, and the last runs the real loop with a signed-out client.
constexpr const char* kInitialCursor = "2024-01-01T00:00:00.000000+00:00";

Json global_record(int64_t id, bool confirmed, std::string player = "Nova Hunter") {
    return {{"id", id},
            {"confirmed", confirmed},
            {"timestamp", "2024-01-01T00:00:00"},
            {"type", "kill"},
            {"player", std::move(player)},
            {"target", "Atrox"},
            {"value", 150.0},
            {"unit", "PED"},
            {"location", nullptr},
            {"hof", false},
            {"ath", false}};
}

Json trade_record(std::string message) {
    return {{"timestamp", "2024-01-01T00:00:00"},
            {"channel", "#calytrade"},
            {"username", "Quill Trader"},
            {"message", std::move(message)}};
}

class ReceiverTest : public test::FeedTest {
protected:
    // The recorders subscribe before a test creates its receiver, so they catch the first record
    // it publishes.
    ReceiverTest() : globals_(bus_, ingested_global_event), trades_(bus_, ingested_trade_event) {}

    // Each receiver starts without any published ids or held globals, and takes its time from the
    // fake clock.
    std::unique_ptr<IngestionReceiver> make_receiver(IngestionTiming timing = {}) {
        IngestionOptions options;
        options.clock = &clock_;
        options.timing = timing;
        return std::make_unique<IngestionReceiver>(bus_, client_, config_, nullptr, options);
    }
    // The next answers of the globals feed, in order.
    void answer_globals(const std::vector<Json>& answers) {
        for (const auto& answer : answers) fake_.add_fault(Fault::reply("GET", kGlobalsPath, 200, answer));
    }
    std::vector<std::string> sinces(const std::string& path) const {
        std::vector<std::string> out;
        // Each request must carry a `since` value; taking the first one with at() throws if there
        // is none.
        for (const auto& request : requests_to("GET", path))
            out.push_back(request.query_values("since").at(0));
        return out;
    }
    std::vector<int64_t> published_ids() const {
        std::vector<int64_t> ids;
        for (const Json& record : globals_.payloads()) ids.push_back(record["id"]);
        return ids;
    }

    test::EventRecorder<Json> globals_;
    test::EventRecorder<Json> trades_;
};

Json globals_answer(std::vector<Json> records, const std::string& cursor) {
    return {{"globals", std::move(records)}, {"cursor", cursor}};
}

TEST_F(ReceiverTest, AConfirmedGlobalIsPublishedOnceWhateverTheAnswersRepeat) {
    auto receiver = make_receiver();
    // Id 6 arrives after 7 and is still published, which shows that repeats are recognised by the
    // ids already seen and not by the highest one.
    answer_globals({globals_answer({global_record(7, true)}, "7"),
                    globals_answer({global_record(7, true)}, "7"),
                    globals_answer({global_record(6, true), global_record(7, true)}, "7")});
    for (int i = 0; i < 3; ++i) receiver->poll_globals();
    EXPECT_EQ(published_ids(), (std::vector<int64_t>{7, 6}));
    EXPECT_EQ(globals_.payloads()[0], global_record(7, true));
    EXPECT_EQ(sinces(kGlobalsPath), (std::vector<std::string>{kInitialCursor, "7", "7"}));
}

TEST_F(ReceiverTest, AnUnconfirmedGlobalHoldsTheCursorUntilItIsConfirmed) {
    auto receiver = make_receiver();
    // Id 4 is confirmed and goes out at once, although 5 keeps the cursor back. The third answer
    // confirms 5, so the fourth request is the first to send "5".
    answer_globals({globals_answer({global_record(5, false), global_record(4, true)}, "5"),
                    globals_answer({global_record(5, false)}, "5"),
                    globals_answer({global_record(5, true)}, "5"), globals_answer({}, "")});
    receiver->poll_globals();
    receiver->poll_globals();
    EXPECT_EQ(published_ids(), (std::vector<int64_t>{4}));
    receiver->poll_globals();
    EXPECT_EQ(published_ids(), (std::vector<int64_t>{4, 5}));
    receiver->poll_globals();  // an empty cursor leaves it where it is
    EXPECT_EQ(sinces(kGlobalsPath),
              (std::vector<std::string>{kInitialCursor, kInitialCursor, kInitialCursor, "5"}));
    EXPECT_EQ(receiver->global_cursor(), "5");
}

TEST_F(ReceiverTest, AGlobalStillUnconfirmedWhenItsHoldRunsOutIsHeldAgain) {
    auto receiver = make_receiver();
    // Counted from the first poll, the others run at 301, 501 and 602 seconds. At 501 the second
    // hold is 200 seconds old and still blocks the cursor, although 9 is published then. At 602 it
    // has run out, and the cursor moves to 9 without publishing 9 again.
    answer_globals(
        {globals_answer({global_record(5, false)}, "5"), globals_answer({global_record(5, false)}, "5"),
         globals_answer({global_record(9, true)}, "9"), globals_answer({global_record(9, true)}, "9")});
    receiver->poll_globals();
    clock_.advance(std::chrono::seconds(301));
    receiver->poll_globals();  // the hold ran out, and the answer holds it again from now
    clock_.advance(std::chrono::seconds(200));
    receiver->poll_globals();
    EXPECT_EQ(receiver->global_cursor(), kInitialCursor);
    clock_.advance(std::chrono::seconds(101));
    receiver->poll_globals();  // 301 s after the second hold, and no longer returned
    EXPECT_EQ(receiver->global_cursor(), "9");
    EXPECT_EQ(published_ids(), (std::vector<int64_t>{9}));
}

TEST_F(ReceiverTest, AnIdenticalTradeIsNeverPublishedAgain) {
    auto receiver = make_receiver();
    // The repeat is tested twice: within one answer, and in the next answer with another
    // timestamp. Four records thus give two events, so the time plays no part in the comparison.
    const Json first = {{"trades", {trade_record("WTS rifle"), trade_record("WTS rifle")}}, {"cursor", "2"}};
    Json later = {{"trades", {trade_record("WTS rifle"), trade_record("WTS amp")}}, {"cursor", "4"}};
    later["trades"][0]["timestamp"] = "2024-01-01T05:00:00";  // the same text hours later
    fake_.add_fault(Fault::reply("GET", kTradesPath, 200, first));
    fake_.add_fault(Fault::reply("GET", kTradesPath, 200, later));
    receiver->poll_trades();
    receiver->poll_trades();
    ASSERT_EQ(trades_.count(), 2u);
    EXPECT_EQ(trades_.payloads()[1]["message"], "WTS amp");
    EXPECT_EQ(sinces(kTradesPath), (std::vector<std::string>{kInitialCursor, "2"}));
}

TEST_F(ReceiverTest, AMalformedOrFailedAnswerChangesNothing) {
    auto receiver = make_receiver();
    // The list is a string here, so the whole answer has to be ignored, including its cursor "8".
    // The second answer is a plain server error.
    answer_globals({Json{{"globals", "none"}, {"cursor", "8"}}});
    fake_.add_fault(Fault::reply("GET", kGlobalsPath, 500, Json{{"error", "down"}}));
    receiver->poll_globals();
    receiver->poll_globals();
    EXPECT_TRUE(log_.find_containing("[Vardant.Ingestion.Receive] Global poll failed: "));
    EXPECT_EQ(receiver->global_cursor(), kInitialCursor);
    EXPECT_EQ(globals_.count(), 0u);
}

TEST_F(ReceiverTest, WithMoreThanTenThousandIdsTheSmallestFiveThousandAreForgotten) {
    auto receiver = make_receiver();
    Json many = Json::array();
    // The ids arrive in descending order, so forgetting the oldest arrivals would drop the wrong
    // ones. 10001 ids exceed the limit by one, and 1 to 5000 are forgotten.
    for (int64_t id = 10001; id >= 1; --id) many.push_back(Json{{"id", id}, {"confirmed", true}});
    answer_globals({globals_answer(many, "10001"), globals_answer({Json{{"id", 5000}, {"confirmed", true}},
                                                                   Json{{"id", 5001}, {"confirmed", true}},
                                                                   Json{{"id", "x7"}, {"confirmed", true}}},
                                                                  "10001")});
    receiver->poll_globals();
    ASSERT_EQ(globals_.count(), 10001u);
    receiver->poll_globals();
    const auto ids = globals_.payloads();
    // The second answer adds two records to the 10001: 5000, which was forgotten, and the new
    // "x7". Id 5001 is still remembered and stays out.
    ASSERT_EQ(ids.size(), 10003u);
    EXPECT_EQ(ids[10001]["id"], 5000);  // forgotten, so published again
    EXPECT_EQ(ids[10002]["id"], "x7");  // no integer: compared as text, no failure
}

TEST(PublishedIds, PruningKeepsTheLargestIntegersAndTextsLast) {
    PublishedIds ids;
    for (int64_t id = 1; id <= 10; ++id) ids.insert(*GlobalId::of(Json{{"id", id}}));
    ids.insert(*GlobalId::of(Json{{"id", "abc"}}));
    // Ten integers and one text make 11 entries, which is at the limit but not over it, so nothing
    // is removed.
    ids.prune(11, 5);
    EXPECT_EQ(ids.size(), 11u);
    ids.insert(*GlobalId::of(Json{{"id", 11}}));
    // The twelfth entry crosses the limit, and the five smallest integers go: 12 - 5 = 7, which
    // leaves 6 to 11 and "abc".
    ids.prune(11, 5);
    EXPECT_EQ(ids.size(), 7u);
    for (int64_t id = 1; id <= 11; ++id)
        EXPECT_EQ(ids.contains(*GlobalId::of(Json{{"id", id}})), id > 5) << id;
    EXPECT_TRUE(ids.contains(*GlobalId::of(Json{{"id", "abc"}})));
    // A null id and a value without any id both give no GlobalId instead of an error.
    EXPECT_FALSE(GlobalId::of(Json{{"id", nullptr}}).has_value());
    EXPECT_FALSE(GlobalId::of(Json::array()).has_value());
}

// Counts how often the receiver asks whether the user is signed in.
class SignedOutSource : public api::AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override {
        ++asked;
        return false;
    }
    // Mutable because the const query counts itself, and atomic because the receiver's loop counts
    // while the test reads.
    mutable std::atomic<int> asked{0};
};

TEST_F(ReceiverTest, SignedOutTheLoopSendsNothing) {
    SignedOutSource signed_out;
    auto client = std::make_shared<api::VardantClient>(config_, signed_out, &bus_, timeouts_);
    IngestionOptions options;
    options.clock = &clock_;
    options.timing.interval_unit = std::chrono::milliseconds(1);
    config_.set_ingestion_receive_interval_seconds(5);
    IngestionReceiver receiver(bus_, client, config_, nullptr, options);
    receiver.start();
    EXPECT_TRUE(log_.contains("[Vardant.Ingestion.Receive] Receiver started (interval=5s)"));
    // Three queries show that the loop keeps going round while signed out. Without this wait, the
    // empty request list below could just mean that the loop had not run yet.
    ASSERT_TRUE(test::wait_until([&] { return signed_out.asked >= 3; }));
    receiver.stop();
    EXPECT_TRUE(fake_.requests().empty());
    EXPECT_TRUE(log_.contains("[Vardant.Ingestion.Receive] Receiver stopped"));
}

}  // namespace
}  // namespace vardant
