// One flush: both buffers in chunks through the site client, the re-queue on
// rate limits and server errors, and the clean-up of processed rows.
#include <algorithm>

#include "client/api/api_errors.h"
#include "client/api/vardant_client.h"
#include "client/core/clock.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"
#include "client/ingestion/upload_items.h"
#include "client/ingestion/uploader_state.h"

namespace vardant::ingestion {

namespace {

// A rate limit never stops uploads for longer than an hour, and never less than a second.
constexpr int kMinRetryAfter = 1;
constexpr int kMaxRetryAfter = 3600;
constexpr size_t kLoggedValidationErrors = 5;

// A reply that is not an object, or a count that is missing or not an integer, reads as 0. Such a
// reply still counts as processed in flush_buffer.
int64_t count_of(const Json& result, const char* key) {
    if (!result.is_object()) return 0;
    const auto it = result.find(key);
    return it != result.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

void log_failed_chunk(log::Logger& logger, UploadKind kind, const std::vector<Json>& chunk) {
    for (const auto& line : failed_chunk_lines(kind, chunk)) logger.warning("{}", line);
}

void log_validation_errors(log::Logger& logger, UploadKind kind, const Json& result,
                           const std::vector<Json>& chunk) {
    const auto errors = result.find("errors");
    if (errors == result.end() || !errors->is_array()) return;
    // Logs at most the first few entries. A malformed entry is still reported, with index -1 and
    // the text "unknown".
    for (size_t i = 0; i < errors->size() && i < kLoggedValidationErrors; ++i) {
        const Json& entry = (*errors)[i];
        int64_t index = -1;
        std::string text = "unknown";
        if (entry.is_object()) {
            if (const auto it = entry.find("index"); it != entry.end() && it->is_number_integer()) {
                index = it->get<int64_t>();
            }
            if (const auto it = entry.find("error"); it != entry.end() && it->is_string()) {
                text = it->get<std::string>();
            }
        }
        logger.warning("{} validation error at index {}: {}", kind_title(kind), index, text);
        // The index refers to a position in this chunk, not in the whole buffer. The sign is
        // tested before the cast, since -1 would become a huge unsigned number. In a chunk of 10,
        // index 3 prints that item and index 10 prints none.
        if (index >= 0 && static_cast<size_t>(index) < chunk.size()) {
            logger.warning("  Rejected event: {}",
                           write_json(chunk[static_cast<size_t>(index)], JsonStyle::spaced()));
        }
    }
}

}  // namespace

// Without a signed-in client nothing is taken from the buffers, so the items wait for a later
// flush. Otherwise both kinds are sent, the rows of processed items are deleted, and what is left
// is saved and reported.
void IngestionUploader::State::flush() {
    if (!client || !client->is_authenticated()) return;
    const LocalDateTime now = clock.local_now();
    int64_t deadline = rate_limit_deadline.load();
    if (deadline != kNoDeadline) {
        if (local_micros(now) < deadline) return;
        // Clears the deadline only if it is still the one read above. If another thread has stored
        // a newer rate limit meanwhile, that one stays in force.
        rate_limit_deadline.compare_exchange_strong(deadline, kNoDeadline);
    }
    // The negative offset gives the start of the window: occurrence records older than now minus
    // OCCURRENCE_WINDOW are dropped before anything is sent.
    buffers.forget_occurrences_before(now.time.plus_seconds(-OCCURRENCE_WINDOW.count()));
    const FlushOutcome globals = flush_buffer(UploadKind::global);
    const FlushOutcome trades = flush_buffer(UploadKind::trade);
    if (db != nullptr) clean_up_rows(globals.processed, trades.processed);
    save_buffers();
    publish_status(buffers.pending());
}

void IngestionUploader::State::flush_logged() {
    try {
        flush();
    } catch (const std::exception& error) {
        logger().error("Flush failed: {}", error.what());
    }
}

// Empties the buffer and sends the items in chunks, in order. A rate limit or server error stops
// the loop and puts the unsent rest back. Any other failure gives up only the current chunk and
// goes on with the next. The outcome lists the items that the service answered for, including
// those from before an early stop.
IngestionUploader::State::FlushOutcome IngestionUploader::State::flush_buffer(UploadKind kind) {
    FlushOutcome outcome;
    std::vector<Json> items = buffers.take_all(kind);
    if (items.empty()) return outcome;
    const std::string_view title = kind_title(kind);
    // The chunk that failed and everything after it go back to the front.
    const auto requeue = [&](size_t first) {
        // Moves the items out, so the loop must return after calling this. With a batch size of
        // 100 and 250 items, a server error on the second chunk has first = 100 and puts back 150;
        // the first 100 stay processed.
        std::vector<Json> rest(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(first)),
                               std::make_move_iterator(items.end()));
        const size_t count = rest.size();
        buffers.put_back(kind, std::move(rest));
        return count;
    };
    for (size_t first = 0; first < items.size(); first += MAX_BATCH_SIZE) {
        const size_t last = std::min(items.size(), first + MAX_BATCH_SIZE);
        // A copy, not a move: `items` must stay whole in case this chunk has to be re-queued.
        const std::vector<Json> chunk(items.begin() + static_cast<std::ptrdiff_t>(first),
                                      items.begin() + static_cast<std::ptrdiff_t>(last));
        // Parentheses make a JSON array of the chunk's items. With braces, nlohmann::json may wrap
        // that array inside another one.
        const Json batch(chunk);
        std::optional<Json> result;
        try {
            result =
                kind == UploadKind::global ? client->ingest_globals(batch) : client->ingest_trades(batch);
        } catch (const api::RateLimitError& error) {
            // A requested wait of 0 becomes 1 second and one of 7200 becomes 3600, so a strange
            // reply can neither cause a tight retry loop nor stall uploads for long.
            const int wait = std::clamp(error.retry_after(), kMinRetryAfter, kMaxRetryAfter);
            rate_limit_deadline.store(local_micros(clock.local_now()) + int64_t{wait} * 1'000'000);
            const size_t count = requeue(first);
            logger().warning("{} rate-limited, re-queued {} items (retry in {}s)", title, count, wait);
            // Saved at once, so that the re-queued items are in the store even if the process ends
            // before flush() reaches its own save.
            save_buffers();
            return outcome;
        } catch (const api::ServerError& error) {
            const size_t count = requeue(first);
            logger().warning("{} server error, re-queued {} items: {}", title, count, error.what());
            save_buffers();
            return outcome;
        } catch (const std::exception& error) {
            // The chunk is not re-queued, since sending the same data again would likely fail the
            // same way and hold up everything behind it. It is not added to `processed` either, so
            // this flush does not delete its stored rows.
            logger().warning("{} upload failed (client error): {}", title, error.what());
            log_failed_chunk(logger(), kind, chunk);
            continue;
        }
        if (!result) {
            log_failed_chunk(logger(), kind, chunk);
            continue;
        }
        outcome.accepted += count_of(*result, "accepted");
        // The whole chunk counts as processed, including duplicates, conflicts and invalid items,
        // because the service has judged them all. Their rows can go, and a later re-buffer will
        // not send them again.
        outcome.processed.insert(outcome.processed.end(), chunk.begin(), chunk.end());
        const int64_t invalid = count_of(*result, "invalid");
        logger().debug("{} chunk: {} accepted, {} dup, {} conflict, {} invalid", title,
                       count_of(*result, "accepted"), count_of(*result, "duplicates"),
                       count_of(*result, "conflicts"), invalid);
        if (invalid > 0) log_validation_errors(logger(), kind, *result, chunk);
    }
    if (outcome.accepted > 0) logger().info("{} flush complete: {} accepted", title, outcome.accepted);
    // Reached only when nothing was put back; the early returns above save the buffers instead.
    if (db != nullptr) clear_pending(kind);
    return outcome;
}

// An exception is logged here so that flush() still goes on to save the buffers and publish the
// status. A kind with no processed items makes no database call.
void IngestionUploader::State::clean_up_rows(const std::vector<Json>& globals,
                                             const std::vector<Json>& trades) {
    try {
        const int64_t deleted_globals = globals.empty() ? 0 : db->delete_ingested_globals(globals);
        const int64_t deleted_trades = trades.empty() ? 0 : db->delete_ingested_trades(trades);
        if (deleted_globals + deleted_trades > 0) {
            logger().debug("Cleaned up {} globals, {} trades from local DB", deleted_globals, deleted_trades);
        }
    } catch (const std::exception& error) {
        logger().warning("Failed to clean up ingested data from local DB: {}", error.what());
    }
}

// Catches its own errors because flush_buffer must still return its outcome; otherwise the
// processed rows would not be cleaned up.
void IngestionUploader::State::clear_pending(UploadKind kind) {
    try {
        db->clear_pending_ingestion(kind_name(kind));
    } catch (const std::exception& error) {
        logger().warning("Failed to save pending ingestion: {}", error.what());
    }
}

void IngestionUploader::State::save_buffers() {
    if (db == nullptr) return;
    // The database is written from a snapshot, so callbacks can keep adding items meanwhile. An
    // item added after the copy is left for the next save.
    const UploadBuffers::Copy copy = buffers.copy();
    try {
        // The pairs hold pointers into `copy`, which avoids copying both lists again and requires
        // `copy` to live through the loop.
        for (const auto& [kind, items] :
             {std::pair{UploadKind::global, &copy.globals}, std::pair{UploadKind::trade, &copy.trades}}) {
            if (items->empty()) {
                // An empty buffer clears its stored entries; otherwise the next start would
                // recover items that were already sent.
                db->clear_pending_ingestion(kind_name(kind));
            } else {
                db->save_pending_ingestion(kind_name(kind), *items);
            }
        }
    } catch (const std::exception& error) {
        logger().warning("Failed to save pending ingestion: {}", error.what());
    }
}

}  // namespace vardant::ingestion
