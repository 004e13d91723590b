#pragma once
// Collects the globals and trade messages that the chat pipeline publishes,
// filters and numbers them, and posts them to the web service in gzip batches
// of at most MAX_BATCH_SIZE items: every upload interval, and once the first
// catch-up is over a few seconds after each new item. Unsent items survive
// restarts in the pending-upload store; stored rows are deleted once the
// service has processed them.
//
// The worker thread shares ownership of all the uploader's state, the site
// client included, so a stop() whose wait ran out may leave it running.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/core/worker.h"
#include "client/ingestion/ingestion_timing.h"

namespace vardant {
class AppConfig;
class Database;
namespace api {
class VardantClient;
}  // namespace api
}  // namespace vardant

namespace vardant::ingestion {

class IngestionUploader : public StartableWorker {
public:
    // With a database, loads the items left pending by the previous run.
    // `event_bus`, `config` and `db` must outlive every thread of the uploader.
    IngestionUploader(EventBus& event_bus, std::shared_ptr<api::VardantClient> vardant_client,
                      const AppConfig& config, Database* db = nullptr, IngestionOptions options = {});
    // Unsubscribes and asks its threads to end, waiting for them as stop()
    // does; a thread still running then keeps what it uses.
    ~IngestionUploader() override;
    IngestionUploader(const IngestionUploader&) = delete;
    IngestionUploader& operator=(const IngestionUploader&) = delete;

    void start() override;
    // Waits for the thread, saves the buffers, flushes a last time and saves again.
    void stop() override;
    std::string class_name() const override { return "IngestionUploader"; }

    // One flush on the calling thread, as the worker makes it.
    void flush();
    // Items waiting in both buffers.
    size_t pending() const;

    struct State;

private:
    void unsubscribe();

    std::shared_ptr<State> state_;
    std::mutex subscriptions_mutex_;
    std::vector<Subscription> subscriptions_;
    WorkerThread thread_;
};

}  // namespace vardant::ingestion
