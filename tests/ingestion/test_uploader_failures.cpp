// Rate limits, server errors and refused chunks, and a stop whose last flush
// hangs: nothing buffered is lost, and processed rows alone are deleted.
#include <gtest/gtest.h>

#include <atomic>

#include "client/core/thread.h"
#include "tests/ingestion/uploader_test_support.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

using fake::Fault;

// With chunks of 500 this makes uploads of 500, 500 and 200, so a failing second chunk has one on
// either side of it.
constexpr size_t kStoredGlobals = 1200;

class UploaderFailureTest : public test::UploaderTest {
protected:
    // 1200 distinct globals and 2 trade messages, stored and buffered.
    void prepare() {
        store_globals(kStoredGlobals);
        store_trade(test::chat_time(clock_), "WTS rifle");
        store_trade(test::chat_time(clock_), "WTB amp");
        rebuffer(kStoredGlobals, 2);
        fake_.clear_requests();
    }
    // `fault` answers the second globals upload.
    void fail_second_globals_upload(Fault fault) {
        // The observer outlives this call, so it shares ownership of its counter. It adds the
        // fault on seeing the first globals upload, and the comparison with 1 keeps it from adding
        // another later.
        auto uploads = std::make_shared<std::atomic<int>>(0);
        fake_.set_request_observer([this, uploads, fault](const fake::RecordedRequest& request, int) {
            if (request.method == "POST" && request.raw_path() == kGlobalsPath && ++*uploads == 1) {
                fake_.add_fault(fault);
            }
        });
    }
    // (path, items) of each upload, in order.
    std::vector<std::pair<std::string, size_t>> uploads() const {
        std::vector<std::pair<std::string, size_t>> out;
        for (const auto& request : fake_.requests()) {
            if (request.method != "POST") continue;
            const Json body = Json::parse(request.body);
            // Takes the first member of the body as the item array, so globals and trades can be
            // counted without naming their keys.
            out.emplace_back(request.raw_path(), body.begin()->size());
        }
        return out;
    }
    size_t stored_globals() { return db_->get_all_globals().size(); }
    size_t pending_globals() { return db_->load_pending_ingestion("global").size(); }
};

TEST_F(UploaderFailureTest, ARateLimitHoldsTheRestAtTheFrontUntilItsDeadline) {
    auto uploader = make_uploader();
    prepare();
    fail_second_globals_upload(Fault::reply("POST", kGlobalsPath, 429, Json{{"retryAfter", 30}}));

    uploader->flush();
    using Upload = std::pair<std::string, size_t>;
    // The rate limit ends the globals of this flush, so the last 200 are not tried. It holds back
    // globals alone: the trades still go out.
    EXPECT_EQ(uploads(), (std::vector<Upload>{{kGlobalsPath, 500}, {kGlobalsPath, 500}, {kTradesPath, 2}}));
    EXPECT_TRUE(
        log_.contains("[Vardant.Ingestion.Upload] Global rate-limited, re-queued 700 items (retry in 30s)"));
    // 1200 less the 500 accepted. The refused chunk and the untried one keep their rows.
    EXPECT_EQ(stored_globals(), 700u);
    EXPECT_EQ(pending_globals(), 700u);

    fake_.clear_requests();
    // 29 seconds is still inside the 30 asked for; the 2 added below pass the deadline.
    clock_.advance(std::chrono::seconds(29));
    uploader->flush();
    EXPECT_TRUE(uploads().empty());

    clock_.advance(std::chrono::seconds(2));
    uploader->flush();
    EXPECT_EQ(uploads(), (std::vector<Upload>{{kGlobalsPath, 500}, {kGlobalsPath, 200}}));
    // The first item of the refused chunk leads, so the re-queued items kept their order.
    EXPECT_EQ(posted_batches(kGlobalsPath)[0][0]["player"], test::player_name(500));
    EXPECT_EQ(stored_globals(), 0u);
    EXPECT_EQ(pending_globals(), 0u);
}

TEST_F(UploaderFailureTest, OtherFailuresOfTheSecondChunk) {
    struct Case {
        std::string name;
        Fault fault;
        std::string line;
        std::chrono::seconds wait;  // until the next flush sends again
        size_t rows_after_retry;    // stored globals once the rest went out
    };
    // The rate limit and the server error re-queue 500 + 200 = 700 items. The refused chunk is
    // dropped instead, so its 500 rows are still stored once nothing is pending, and the expected
    // line shows its first item, P0500.
    const std::vector<Case> cases = {
        {"a huge retryAfter is cut to an hour",
         Fault::reply("POST", kGlobalsPath, 429, Json{{"retryAfter", 999999}}),
         "[Vardant.Ingestion.Upload] Global rate-limited, re-queued 700 items (retry in 3600s)",
         std::chrono::seconds(3600), 0},
        {"a server error re-queues without a deadline",
         Fault::reply("POST", kGlobalsPath, 503, Json{{"error", "busy"}}),
         "[Vardant.Ingestion.Upload] Global server error, re-queued 700 items: 503 Service Unavailable",
         std::chrono::seconds(0), 0},
        {"a refused chunk is dropped and its rows stay",
         Fault::reply("POST", kGlobalsPath, 400, Json{{"error", "bad batch"}}),
         "[Vardant.Ingestion.Upload]   [global] kill | P0500 → Gloomback Young | 55.00 PED | occ=1 | ts=",
         std::chrono::seconds(0), 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaced while no uploader exists: the one of the previous case ended with its scope,
        // and an uploader holds only a raw pointer to the database. A file per case starts each
        // without rows.
        db_ = std::make_unique<Database>(dir_ / (std::to_string(&c - cases.data()) + ".db"));
        auto uploader = make_uploader();
        prepare();
        fail_second_globals_upload(c.fault);
        uploader->flush();
        EXPECT_TRUE(log_.find_containing(c.line));
        fake_.set_request_observer(nullptr);
        fake_.clear_requests();
        if (c.wait.count() > 0) {
            // One second short of the deadline nothing goes out; at exactly 3600 seconds sending
            // resumes.
            clock_.advance(c.wait - std::chrono::seconds(1));
            uploader->flush();
            EXPECT_TRUE(uploads().empty());
            clock_.advance(std::chrono::seconds(1));
        }
        uploader->flush();
        EXPECT_EQ(stored_globals(), c.rows_after_retry);
        EXPECT_EQ(pending_globals(), 0u);
        EXPECT_EQ(uploader->pending(), 0u);
    }
}

TEST_F(UploaderFailureTest, StopSavesTheBuffersBeforeItsLastFlushHangs) {
    timeouts_.extended = std::chrono::seconds(1);
    auto uploader = make_uploader(quick_timing(), make_client(tokens_));
    uploader->start();
    const ChatTime t = test::chat_time(clock_);
    // No catch-up has completed and the timer counts in hours, so these items wait in the buffers
    // until stop() flushes them.
    for (const char* player : {"One", "Two", "Three"})
        bus_.publish(chat::global_event, test::kill_at(t, player));
    bus_.publish(chat::trade_chat_event, test::trade_at(t, "WTS rifle"));
    fake_.add_fault(Fault::delayed("POST", "/api/ingestion/*", std::chrono::seconds(60), 0));

    std::atomic<bool> stopped{false};
    // stop() runs on its own thread so that the database can be read while the upload hangs.
    ThreadHandle stopper = start_thread("test-stopper", [&] {
        uploader->stop();
        stopped = true;
    });
    // Once the request has arrived the flush is under way, so items found saved now did not wait
    // for its answer.
    ASSERT_TRUE(test::wait_until([&] { return !requests_to("POST", kGlobalsPath).empty(); }));
    EXPECT_EQ(db_->load_pending_ingestion("global").size(), 3u);
    EXPECT_EQ(db_->load_pending_ingestion("trade").size(), 1u);

    ASSERT_TRUE(stopper.join_for(std::chrono::seconds(60)));
    EXPECT_TRUE(stopped);
    // Nothing was accepted, so the saved copies must remain for the next uploader: 3 globals and 1
    // trade make its 4 pending.
    EXPECT_EQ(db_->load_pending_ingestion("global").size(), 3u);
    EXPECT_EQ(db_->load_pending_ingestion("trade").size(), 1u);
    fake_.clear_faults();
    uploader.reset();

    auto next = make_uploader();
    EXPECT_TRUE(
        log_.contains("[Vardant.Ingestion.Upload] Recovered 3 pending globals from previous session"));
    EXPECT_EQ(next->pending(), 4u);
}

}  // namespace
}  // namespace vardant
