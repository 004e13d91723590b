#pragma once
// Polls the shared feeds of globals and trade messages that every client
// uploads, while the user is signed in, and publishes each new entry once as
// "ingested_global" or "ingested_trade". Globals the service has not yet
// confirmed are held back, and hold the globals cursor, until they are.
//
// The polling thread shares ownership of all the receiver's state, the site
// client included, so a stop() whose wait ran out may leave it running.
#include <memory>
#include <string>

#include "client/core/thread.h"
#include "client/core/worker.h"
#include "client/ingestion/ingestion_timing.h"

namespace vardant {
class AppConfig;
class Database;
class EventBus;
namespace api {
class VardantClient;
}  // namespace api
}  // namespace vardant

namespace vardant::ingestion {

class IngestionReceiver : public StartableWorker {
public:
    // Published global ids kept before pruning ...
    static constexpr size_t MAX_SEEN_SIZE = 10000;
    // ... and how many of the smallest a pruning forgets.
    static constexpr size_t PRUNE_KEEP = 5000;
    // Seconds an unconfirmed global is held.
    static constexpr int PENDING_MAX_AGE = 300;

    // Both cursors start at the present moment. The database is accepted and
    // not used. `event_bus` and `config` must outlive the polling thread.
    IngestionReceiver(EventBus& event_bus, std::shared_ptr<api::VardantClient> vardant_client,
                      const AppConfig& config, Database* db = nullptr, IngestionOptions options = {});
    // Asks the polling thread to end and waits for it as stop() does.
    ~IngestionReceiver() override;
    IngestionReceiver(const IngestionReceiver&) = delete;
    IngestionReceiver& operator=(const IngestionReceiver&) = delete;

    void start() override;
    void stop() override;
    std::string class_name() const override { return "IngestionReceiver"; }

    // One poll of each feed on the calling thread, as the polling thread makes
    // them; only while the receiver is not started.
    void poll_globals();
    void poll_trades();
    // The "since" of the next poll of each feed.
    std::string global_cursor() const;
    std::string trade_cursor() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    WorkerThread thread_;
};

}  // namespace vardant::ingestion
