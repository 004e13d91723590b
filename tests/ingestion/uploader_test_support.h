#pragma once
// The uploader against the fake service through the real site client, on a
// database of its own and the fake clock.
#include <memory>

#include "client/core/database/database.h"
#include "client/ingestion/uploader.h"
#include "tests/ingestion/feed_test_support.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

class UploaderTest : public FeedTest {
protected:
    UploaderTest();

    // Waits in milliseconds; the timer only fires when a test asks for it.
    static ingestion::IngestionTiming quick_timing();
    std::unique_ptr<ingestion::IngestionUploader> make_uploader(
        ingestion::IngestionTiming timing = quick_timing(),
        std::shared_ptr<api::VardantClient> client = nullptr);
    // Stores `count` distinct kill rows at the clock's time; players "P0000" on.
    void store_globals(size_t count);
    void store_trade(const ChatTime& time, const std::string& message);
    // Publishes "reparse_complete" and waits for the re-buffer's log line.
    void rebuffer(size_t globals, size_t trades);

    TempDir dir_;
    std::unique_ptr<Database> db_;
};

std::string player_name(size_t index);

}  // namespace vardant::test
