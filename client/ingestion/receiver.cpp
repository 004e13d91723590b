/*
 * Polls two feeds in turn and publishes entries not seen before on the event bus. Each feed has a
 * cursor that is sent with the request and moved on from the answer once its records are handled.
 * A global is published when its record is confirmed; until then its id waits in a held map, and
 * later answers are searched for the confirmation. The state lives in a shared object that both
 * the receiver and its thread own, and it has no lock of its own.
 */
#include "client/ingestion/receiver.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "client/api/vardant_client.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/sha256.h"
#include "client/core/thread.h"
#include "client/ingestion/global_ids.h"
#include "client/ingestion/ingestion_events.h"

namespace vardant::ingestion {

namespace {

log::Logger& receive_log() { return log::get_logger("Ingestion.Receive"); }

// "2025-03-01T12:00:00.000000+00:00".
std::string utc_cursor(std::chrono::system_clock::time_point now) {
    std::string text = format_utc_iso(now);
    if (!text.empty() && text.back() == 'Z') text.replace(text.size() - 1, 1, "+00:00");
    return text;
}

// Throws on an answer of the wrong shape. The poll that called it logs this at debug level and
// leaves its cursor alone, so the next poll asks from the same point.
const Json& records_of(const Json& answer, const char* key) {
    if (!answer.is_object()) throw std::runtime_error("the answer is not an object");
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_array()) throw std::runtime_error(std::string("no list of ") + key);
    return *it;
}

// Accepts a non-empty string or an integer, which is stored as its JSON text: 42 becomes "42".
// With a missing, null, empty or fractional cursor the old one stays.
void move_cursor(const Json& answer, std::string& cursor) {
    const auto it = answer.find("cursor");
    if (it == answer.end()) return;
    if (it->is_string() && !it->get_ref<const std::string&>().empty()) {
        cursor = it->get<std::string>();
    } else if (it->is_number_integer()) {
        cursor = write_json(*it);
    }
}

}  // namespace

struct IngestionReceiver::State {
    State(EventBus& bus, std::shared_ptr<api::VardantClient> client, const AppConfig& config,
          IngestionOptions options)
        : bus(bus),
          client(std::move(client)),
          config(config),
          clock(options.clock != nullptr ? *options.clock : system_clock()),
          timing(options.timing),
          global_cursor(utc_cursor(clock.utc_now())),
          trade_cursor(global_cursor) {}

    void run() {
        // Waits before the first poll too, and a stop request ends the wait. The interval is read
        // again each round, so a changed setting counts from the next wait.
        while (!stop.wait_for(poll_interval())) {
            if (!client || !client->is_authenticated()) continue;
            poll_globals();
            poll_trades();
        }
    }

    std::chrono::milliseconds poll_interval() const {
        return usable_ingestion_receive_interval_seconds(config) * timing.interval_unit;
    }

    void poll_globals() {
        if (!client) return;
        const std::optional<Json> answer = client->get_ingested_globals(global_cursor);
        if (!answer) return;
        try {
            take_globals(*answer);
        } catch (const std::exception& error) {
            receive_log().debug("Global poll failed: {}", error.what());
        }
    }

    void take_globals(const Json& answer) {
        const Json& records = records_of(answer, "globals");
        // The pointers lead into the answer, so the map must not outlive this call. If an id
        // occurs twice, the later record replaces the earlier one.
        std::map<GlobalId, const Json*> by_id;
        for (const Json& record : records) {
            if (auto id = GlobalId::of(record)) by_id[std::move(*id)] = &record;
        }
        const auto now = clock.monotonic_now();
        for (auto it = held.begin(); it != held.end();) {
            const auto found = by_id.find(it->first);
            if (found != by_id.end() && flag_member(*found->second, "confirmed")) {
                // The id can already be in the published set if an earlier publish threw before
                // the erase below; then the entry is only released.
                if (!published.contains(it->first)) publish_global(it->first, *found->second);
                it = held.erase(it);
            } else if (now - it->second > std::chrono::seconds(PENDING_MAX_AGE)) {
                it = held.erase(it);
            } else {
                ++it;
            }
        }
        for (const Json& record : records) {
            auto id = GlobalId::of(record);
            // While the cursor stands still the same records can arrive again. Skipping held ids
            // also keeps their original hold time.
            if (!id || published.contains(*id) || held.count(*id) != 0) continue;
            if (flag_member(record, "confirmed")) {
                publish_global(*id, record);
            } else {
                held.emplace(std::move(*id), now);
            }
        }
        // PRUNE_KEEP is passed as the number to drop: 10001 ids shrink to 5001.
        published.prune(MAX_SEEN_SIZE, PRUNE_KEEP);
        // With a global still held, the next poll repeats the same cursor, so that its record can
        // come back confirmed.
        if (held.empty()) move_cursor(answer, global_cursor);
    }

    void publish_global(const GlobalId& id, const Json& record) {
        // Recorded before publishing, so a publish that throws is not repeated by the next poll.
        published.insert(id);
        bus.publish(ingested_global_event, record);
    }

    void poll_trades() {
        if (!client) return;
        const std::optional<Json> answer = client->get_ingested_trades(trade_cursor);
        if (!answer) return;
        try {
            for (const Json& record : records_of(*answer, "trades")) {
                // The time is not part of the identity, so the same text from the same user in the
                // same channel is published once, even when posted again later.
                const std::string identity =
                    sha256_hex(text_member(record, "channel") + "|" + text_member(record, "username") + "|" +
                               text_member(record, "message"));
                if (!seen_trades.insert(identity).second) continue;
                bus.publish(ingested_trade_event, record);
            }
            // Moved only after the whole list went through. If a record throws, the next poll
            // fetches the list again and the seen set skips those already handled.
            move_cursor(*answer, trade_cursor);
        } catch (const std::exception& error) {
            receive_log().debug("Trade poll failed: {}", error.what());
        }
    }

    EventBus& bus;
    const std::shared_ptr<api::VardantClient> client;
    const AppConfig& config;
    Clock& clock;
    const IngestionTiming timing;

    // Touched only by the polling thread.
    std::string global_cursor;
    // Must stay declared after global_cursor, which it is copied from, as that in turn must follow
    // clock: members are initialised in order of declaration.
    std::string trade_cursor;
    PublishedIds published;
    std::unordered_set<std::string> seen_trades;
    // When each unconfirmed global was put on hold, by the monotonic clock, so that changes to the
    // system time do not alter its age.
    std::map<GlobalId, std::chrono::steady_clock::time_point> held;

    StopRequest stop;
};

IngestionReceiver::IngestionReceiver(EventBus& event_bus, std::shared_ptr<api::VardantClient> vardant_client,
                                     const AppConfig& config, Database*, IngestionOptions options)
    : state_(std::make_shared<State>(event_bus, std::move(vardant_client), config, options)) {}

IngestionReceiver::~IngestionReceiver() {
    // The bus and the settings the thread uses may go after the receiver.
    state_->stop.request();
    thread_.join_for(state_->timing.stop_wait);
}

void IngestionReceiver::start() {
    if (!thread_.start("ingestion-receive", state_->stop, [state = state_] { state->run(); })) return;
    receive_log().info("Receiver started (interval={}s)",
                       usable_ingestion_receive_interval_seconds(state_->config));
}

void IngestionReceiver::stop() {
    state_->stop.request();
    thread_.join_for(state_->timing.stop_wait);
    receive_log().info("Receiver stopped");
}

void IngestionReceiver::poll_globals() { state_->poll_globals(); }

void IngestionReceiver::poll_trades() { state_->poll_trades(); }

// Reads without a lock, so call it only while the polling thread is not running; the same goes for
// trade_cursor().
std::string IngestionReceiver::global_cursor() const { return state_->global_cursor; }

std::string IngestionReceiver::trade_cursor() const { return state_->trade_cursor; }

}  // namespace vardant::ingestion
