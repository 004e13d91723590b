#pragma once
// What the uploader's threads share: the buffers, the flags and the
// collaborators. Private to the uploader's own files.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/ingestion/ingestion_timing.h"
#include "client/ingestion/upload_buffers.h"
#include "client/ingestion/uploader.h"

namespace vardant {
class Clock;
namespace chat {
struct GlobalEvent;
struct TradeChatMessage;
}  // namespace chat
namespace log {
class Logger;
}  // namespace log
}  // namespace vardant

namespace vardant::ingestion {

struct IngestionUploader::State : std::enable_shared_from_this<IngestionUploader::State> {
    State(EventBus& bus, std::shared_ptr<api::VardantClient> client, const AppConfig& config, Database* db,
          IngestionOptions options);

    // Bus callbacks, on the publishing threads.
    void on_global(const chat::GlobalEvent& event);
    void on_trade(const chat::TradeChatMessage& message);
    void on_catchup_complete();
    void on_reparse_complete();

    // The thread "ingestion-upload".
    void run();
    void request_flush();
    void request_stop();
    // Waits for re-buffer threads still running, up to `limit`.
    void join_rebuffers(std::chrono::milliseconds limit);

    void flush();
    // flush() with its unexpected failures logged instead of raised.
    void flush_logged();
    void save_buffers();
    void publish_status(size_t pending);

    static log::Logger& logger();

    EventBus& bus;
    const std::shared_ptr<api::VardantClient> client;
    const AppConfig& config;
    Database* const db;
    Clock& clock;
    const IngestionTiming timing;
    UploadBuffers buffers;

    StopRequest stop;
    std::atomic<bool> flush_requested{false};
    std::atomic<bool> live{false};
    // Local time in microseconds before which nothing is sent.
    static constexpr int64_t kNoDeadline = std::numeric_limits<int64_t>::min();
    std::atomic<int64_t> rate_limit_deadline{kNoDeadline};

private:
    struct FlushOutcome {
        int64_t accepted = 0;
        std::vector<Json> processed;
    };
    FlushOutcome flush_buffer(UploadKind kind);
    void rebuffer();
    void clean_up_rows(const std::vector<Json>& globals, const std::vector<Json>& trades);
    void clear_pending(UploadKind kind);

    std::mutex rebuffer_mutex_;
    std::vector<ThreadHandle> rebuffers_;
};

// Microseconds of a local time, for the rate-limit deadline.
int64_t local_micros(const LocalDateTime& time);

}  // namespace vardant::ingestion
