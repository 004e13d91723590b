/*
 * Builds uploaders on the fixture's bus, settings, clock and database, and fills that database
 * with rows to send. A test makes its uploader, stores rows and then calls rebuffer(), which
 * publishes the event and blocks until the expected counts are logged. The uploader gets the
 * database as a raw pointer, so db_ must outlive it.
 */
#include "tests/ingestion/uploader_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vardant::test {

UploaderTest::UploaderTest() : db_(std::make_unique<Database>(dir_ / "vardant.db")) {}

ingestion::IngestionTiming UploaderTest::quick_timing() {
    ingestion::IngestionTiming timing;
    timing.realtime_flush_delay = std::chrono::milliseconds(20);
    timing.stop_wait = std::chrono::seconds(5);
    // An interval of 30 becomes 30 hours, so the timer stays out of the way.
    timing.interval_unit = std::chrono::hours(1);
    return timing;
}

std::unique_ptr<ingestion::IngestionUploader> UploaderTest::make_uploader(
    ingestion::IngestionTiming timing, std::shared_ptr<api::VardantClient> client) {
    ingestion::IngestionOptions options;
    options.clock = &clock_;
    options.timing = timing;
    return std::make_unique<ingestion::IngestionUploader>(bus_, client ? client : client_, config_, db_.get(),
                                                          options);
}

std::string player_name(size_t index) { return fmt::format("P{:04}", index); }

void UploaderTest::store_globals(size_t count) {
    const std::string time = chat_time(clock_).to_string();
    db_->begin_batch();
    for (size_t i = 0; i < count; ++i) {
        db_->insert_global(time, "kill", player_name(i), "Gloomback Young", 55.0, "PED", "Amber Ridge");
    }
    db_->end_batch();
}

void UploaderTest::store_trade(const ChatTime& time, const std::string& message) {
    db_->insert_trade_message(time.to_string(), "#calytrade", "Quill Trader", message);
}

void UploaderTest::rebuffer(size_t globals, size_t trades) {
    const std::string line = fmt::format(
        "[Vardant.Ingestion.Upload] Re-buffered {} globals and {} trades from local DB for upload", globals,
        trades);
    // Cleared before publishing, or the wait could be satisfied by the same line from an earlier
    // re-buffer.
    log_.clear();
    bus_.publish(chat::reparse_complete_event);
    ASSERT_TRUE(log_.wait_for(line)) << line;
}

}  // namespace vardant::test
