/*
 * Feeds chat events into the upload buffers and runs the thread that empties them. Bus callbacks
 * filter each event, buffer it and, once `live` is set, wake the worker in run(), which waits a
 * short delay and then flushes. The end of the first catch-up or of a reparse starts a separate
 * thread that refills the buffers from the database. They all work on one State held by
 * shared_ptr, so a thread that outlasts its join still has valid buffers and flags. Call stop()
 * before destruction if unsent items are to be saved a last time.
 */
#include "client/ingestion/uploader.h"

#include <algorithm>

#include "client/api/vardant_client.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"
#include "client/ingestion/ingestion_events.h"
#include "client/ingestion/upload_items.h"
#include "client/ingestion/uploader_state.h"

namespace vardant::ingestion {

namespace {

// The configured number is multiplied by a unit from the timing options: 30 with a unit of one
// second is 30,000 ms, with one millisecond 30 ms. run() calls this before each wait, so it uses
// the setting as it stands then.
std::chrono::milliseconds upload_interval(const AppConfig& config, const IngestionTiming& timing) {
    return usable_ingestion_upload_interval_seconds(config) * timing.interval_unit;
}

}  // namespace

// 10 s and 250,000 µs give 10,250,000. Deadlines are stored and compared in this one form, so both
// sides must come from the same local clock.
int64_t local_micros(const LocalDateTime& time) {
    return time.time.seconds_since_epoch() * 1'000'000 + time.microseconds;
}

log::Logger& IngestionUploader::State::logger() { return log::get_logger("Ingestion.Upload"); }

IngestionUploader::State::State(EventBus& bus, std::shared_ptr<api::VardantClient> client,
                                const AppConfig& config, Database* db, IngestionOptions options)
    : bus(bus),
      client(std::move(client)),
      config(config),
      db(db),
      clock(options.clock != nullptr ? *options.clock : system_clock()),
      timing(options.timing) {}

void IngestionUploader::State::on_global(const chat::GlobalEvent& event) {
    AdmittedGlobal admitted = admit_global(event);
    // A warning can accompany an item that is still queued with a shortened location, so the
    // warning and the missing item are tested separately.
    if (admitted.warning) logger().warning("{}", *admitted.warning);
    if (!admitted.item) return;
    // Must be computed before the next statement, which moves the item away.
    std::string identity = global_identity(*admitted.item);
    const size_t pending =
        buffers.add_global({std::move(*admitted.item), std::move(identity), event.timestamp});
    // Before catch-up ends, items only collect here and wait for the regular interval; replaying a
    // long log would otherwise request a flush for each line.
    if (live.load()) request_flush();
    publish_status(pending);
}

void IngestionUploader::State::on_trade(const chat::TradeChatMessage& message) {
    if (!passes_trade_filter(message.message)) return;
    if (older_than_max_trade_age(message.timestamp, clock.local_now())) return;
    const size_t pending = buffers.add_trade(trade_item(message));
    if (live.load()) request_flush();
    publish_status(pending);
}

void IngestionUploader::State::on_catchup_complete() {
    // exchange returns the previous value, so only the first catch-up goes on to log and
    // re-buffer; later ones return here.
    if (live.exchange(true)) return;
    logger().info("Catchup complete, real-time flush enabled (delay={}s)", REALTIME_FLUSH_DELAY);
    on_reparse_complete();
}

void IngestionUploader::State::on_reparse_complete() {
    if (db == nullptr || stop.requested()) return;
    std::lock_guard lock(rebuffer_mutex_);
    // Drops the handles of finished threads, so the list does not grow with each reparse.
    std::erase_if(rebuffers_, [](const ThreadHandle& handle) { return !handle.alive(); });
    // The lambda owns a reference to the State, which keeps it alive while the database is read.
    // The database itself is not owned and must outlive the thread.
    rebuffers_.push_back(start_thread(
        "ingestion-rebuffer", [self = shared_from_this()] { self->rebuffer(); }, true));
}

// Reads all stored rows, gives each global its identity and time, filters the trades again and
// hands both lists to the buffers in one call. An exception before that call leaves the buffers as
// they were and ends in the log.
void IngestionUploader::State::rebuffer() {
    try {
        std::vector<Json> globals = db->get_all_globals();
        std::vector<Json> trades = db->get_all_trades();
        // Counted now because the rows are moved out below and the counts are still needed for the
        // log line and the flush decision.
        const size_t global_rows = globals.size();
        const size_t trade_rows = trades.size();
        std::vector<NumberableGlobal> numbered;
        numbered.reserve(global_rows);
        for (Json& row : globals) {
            const auto time = row.find("timestamp");
            std::optional<ChatTime> parsed;
            if (time != row.end() && time->is_string())
                parsed = ChatTime::parse(time->get_ref<const std::string&>());
            // The identity and the parsed time are both taken before the row is moved. A row
            // without a readable time is still passed on, with an empty time.
            std::string identity = global_identity(row);
            numbered.push_back({std::move(row), std::move(identity), parsed});
        }
        std::vector<Json> kept;
        const LocalDateTime now = clock.local_now();
        for (Json& row : trades) {
            const auto message = row.find("message");
            if (message == row.end() || !message->is_string()) continue;
            if (passes_trade_filter(message->get_ref<const std::string&>()) &&
                !older_than_max_trade_age(row, now)) {
                kept.push_back(std::move(row));
            }
        }
        const size_t pending = buffers.replace(std::move(numbered), std::move(kept));
        logger().info("Re-buffered {} globals and {} trades from local DB for upload", global_rows,
                      trade_rows);
        publish_status(pending);
        if (global_rows > 0 || trade_rows > 0) request_flush();
    } catch (const std::exception& error) {
        logger().error("Re-buffer failed: {}", error.what());
    }
}

void IngestionUploader::State::run() {
    while (!stop.requested()) {
        // A true result from either wait means that the thread should end. Otherwise the interval
        // has passed or a flush was requested.
        if (stop.wait_for(upload_interval(config, timing), [&] { return flush_requested.load(); })) return;
        // The flag is cleared before the delay, not after it. Items arriving during the delay join
        // this flush, and their request stays set for the next pass, so none is forgotten. An
        // interval flush skips the delay.
        if (flush_requested.exchange(false) && stop.wait_for(timing.realtime_flush_delay)) return;
        flush_logged();
    }
}

void IngestionUploader::State::request_flush() {
    // Sets the flag that the interval wait in run() watches. Several requests made before the
    // worker clears it lead to one flush.
    stop.notify([&] { flush_requested.store(true); });
}

void IngestionUploader::State::request_stop() {
    stop.request();
    flush_requested.store(true);
}

void IngestionUploader::State::join_rebuffers(std::chrono::milliseconds limit) {
    std::vector<ThreadHandle> running;
    {
        std::lock_guard lock(rebuffer_mutex_);
        // The handles are taken out under the lock and joined without it, so on_reparse_complete
        // is not blocked for the length of the wait.
        running.swap(rebuffers_);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& handle : running) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // All threads share one deadline: with a limit of 2000 ms, if the first takes 1500, the
        // second gets 500. Once the time is used up, the remainder is raised from negative to
        // zero.
        handle.join_for(std::max(left, std::chrono::milliseconds(0)));
    }
}

void IngestionUploader::State::publish_status(size_t pending) {
    bus.publish(ingestion_status_event, IngestionStatus{pending});
}

IngestionUploader::IngestionUploader(EventBus& event_bus, std::shared_ptr<api::VardantClient> vardant_client,
                                     const AppConfig& config, Database* db, IngestionOptions options)
    : state_(std::make_shared<State>(event_bus, std::move(vardant_client), config, db, options)) {
    if (db != nullptr) {
        std::vector<Json> globals = db->load_pending_ingestion(kind_name(UploadKind::global));
        std::vector<Json> trades = db->load_pending_ingestion(kind_name(UploadKind::trade));
        if (!globals.empty()) {
            State::logger().info("Recovered {} pending globals from previous session", globals.size());
        }
        if (!trades.empty()) {
            State::logger().info("Recovered {} pending trades from previous session", trades.size());
        }
        // Recovered items go in before the subscriptions below exist, so no new event from this
        // uploader can get ahead of them.
        state_->buffers.put_back(UploadKind::global, std::move(globals));
        state_->buffers.put_back(UploadKind::trade, std::move(trades));
    }
    const auto state = state_;
    std::lock_guard lock(subscriptions_mutex_);
    // Each callback holds its own reference to the State. The subscriptions belong to the uploader
    // and not to the State, so this makes no ownership cycle.
    subscriptions_.emplace_back(event_bus, chat::global_event,
                                [state](const chat::GlobalEvent& e) { state->on_global(e); });
    subscriptions_.emplace_back(event_bus, chat::trade_chat_event,
                                [state](const chat::TradeChatMessage& m) { state->on_trade(m); });
    subscriptions_.emplace_back(event_bus, chat::catchup_complete_event,
                                [state] { state->on_catchup_complete(); });
    subscriptions_.emplace_back(event_bus, chat::reparse_complete_event,
                                [state] { state->on_reparse_complete(); });
}

IngestionUploader::~IngestionUploader() {
    unsubscribe();
    // The bus and the settings the threads use may go after the uploader.
    state_->request_stop();
    thread_.join_for(state_->timing.stop_wait);
    state_->join_rebuffers(state_->timing.stop_wait);
}

void IngestionUploader::unsubscribe() {
    std::vector<Subscription> subscriptions;
    {
        std::lock_guard lock(subscriptions_mutex_);
        // Swapping leaves the member empty, so the destructor can call this again after stop()
        // without effect.
        subscriptions.swap(subscriptions_);
    }
    // Unsubscribed here, outside every lock: an unsubscribe waits for running callbacks.
}

void IngestionUploader::start() {
    if (!thread_.start("ingestion-upload", state_->stop, [state = state_] { state->run(); })) return;
    State::logger().info("Uploader started (interval={}s)",
                         usable_ingestion_upload_interval_seconds(state_->config));
}

// The order matters. The threads are asked to end first, so that the final flush normally has the
// buffers to itself. Events can still arrive during that flush; unsubscribing before the second
// save means that save includes them.
void IngestionUploader::stop() {
    state_->request_stop();
    const auto deadline = std::chrono::steady_clock::now() + state_->timing.stop_wait;
    thread_.join_for(state_->timing.stop_wait);
    // The re-buffer threads get only what the worker left of stop_wait: if 5 s were allowed and
    // the worker took 3, they get 2. A negative remainder is handled in join_rebuffers.
    state_->join_rebuffers(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    // On disk before the last network attempt: a forced exit may cut it short.
    state_->save_buffers();
    state_->flush_logged();
    unsubscribe();
    state_->save_buffers();
    State::logger().info("Uploader stopped");
}

void IngestionUploader::flush() { state_->flush(); }

size_t IngestionUploader::pending() const { return state_->buffers.pending(); }

}  // namespace vardant::ingestion
