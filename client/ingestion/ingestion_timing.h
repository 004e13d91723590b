#pragma once
// The waits of the ingestion workers. The defaults are the real ones; tests
// shorten them so that the loops run in milliseconds.
#include <chrono>

#include "client/ingestion/ingestion_constants.h"

namespace vardant {
class Clock;
}  // namespace vardant

namespace vardant::ingestion {

struct IngestionTiming {
    // From a flush request to the flush.
    std::chrono::milliseconds realtime_flush_delay{std::chrono::seconds(REALTIME_FLUSH_DELAY)};
    // How long stop() waits for the worker thread.
    std::chrono::milliseconds stop_wait{std::chrono::seconds(5)};
    // One unit of ingestion_upload_interval_seconds and ingestion_receive_interval_seconds.
    std::chrono::milliseconds interval_unit{std::chrono::seconds(1)};
};

struct IngestionOptions {
    // Local time for chat-time ages and the rate-limit deadline, monotonic
    // time for held globals, UTC for the first cursor. Null: the machine's.
    Clock* clock = nullptr;
    IngestionTiming timing;
};

}  // namespace vardant::ingestion
