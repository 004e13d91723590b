/*
 * Collects globals and trades in two queues until they are taken for upload. A global gets its
 * occurrence number on the way in, under the same lock as the append, so numbers follow queue
 * order. Taking empties a queue in one step, and items put back return to the front with the
 * numbers they already have. The counts returned cover both queues together.
 */
#include "client/ingestion/upload_buffers.h"

#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/ingestion/ingestion_constants.h"

namespace vardant::ingestion {
namespace {

void log_overflow(const Json& item, int uncapped) {
    auto& logger = log::get_logger("Ingestion.Upload");
    // Checked first, so the fields are not looked up and formatted when debug logging is off.
    if (!logger.enabled(log::Level::debug)) return;
    const auto value = item.find("value");
    logger.debug("Occurrence overflow ({} > {}) for {} [{}] {} {} {} — capping at {}", uncapped,
                 MAX_OCCURRENCE, optional_string_member(item, "player").value_or("?"),
                 optional_string_member(item, "type").value_or("?"),
                 optional_string_member(item, "target").value_or("?"),
                 format_fixed(value != item.end() && value->is_number() ? value->get<double>() : 0.0, 2),
                 optional_string_member(item, "unit").value_or("?"), MAX_OCCURRENCE);
}

}  // namespace

// The caller must hold the mutex. A global without a readable time gets occurrence 1 and is not
// remembered, so it does not count towards later ones. A fourth identical global within the window
// has an uncapped number of 4, is logged, and is queued as 3.
void UploadBuffers::number_and_append(NumberableGlobal global) {
    int occurrence = 1;
    if (global.time) {
        const auto number = occurrences_.number(global.identity, *global.time);
        if (number.uncapped > MAX_OCCURRENCE) log_overflow(global.item, number.uncapped);
        occurrence = number.occurrence;
    }
    global.item["occurrence"] = occurrence;
    globals_.push_back(std::move(global.item));
}

size_t UploadBuffers::add_global(NumberableGlobal global) {
    std::lock_guard lock(mutex_);
    number_and_append(std::move(global));
    return globals_.size() + trades_.size();
}

size_t UploadBuffers::add_trade(Json item) {
    std::lock_guard lock(mutex_);
    trades_.push_back(std::move(item));
    return globals_.size() + trades_.size();
}

size_t UploadBuffers::replace(std::vector<NumberableGlobal> globals, std::vector<Json> trades) {
    std::lock_guard lock(mutex_);
    globals_.clear();
    trades_.clear();
    // Without this, globals queued again from storage would count their own earlier entries and
    // get higher numbers.
    occurrences_.clear();
    for (auto& global : globals) number_and_append(std::move(global));
    for (auto& trade : trades) trades_.push_back(std::move(trade));
    return globals_.size() + trades_.size();
}

std::vector<Json> UploadBuffers::take_all(UploadKind kind) {
    std::lock_guard lock(mutex_);
    // Moves the items out and then clears the queue, because moving alone would leave emptied
    // elements behind.
    auto& items = queue(kind);
    std::vector<Json> taken(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    items.clear();
    return taken;
}

void UploadBuffers::put_back(UploadKind kind, std::vector<Json> items) {
    std::lock_guard lock(mutex_);
    auto& queued = queue(kind);
    // Example: with C queued, putting back A and B gives A, B, C.
    queued.insert(queued.begin(), std::make_move_iterator(items.begin()),
                  std::make_move_iterator(items.end()));
}

UploadBuffers::Copy UploadBuffers::copy() const {
    std::lock_guard lock(mutex_);
    return {{globals_.begin(), globals_.end()}, {trades_.begin(), trades_.end()}};
}

size_t UploadBuffers::pending() const {
    std::lock_guard lock(mutex_);
    return globals_.size() + trades_.size();
}

void UploadBuffers::forget_occurrences_before(const ChatTime& limit) {
    std::lock_guard lock(mutex_);
    occurrences_.forget_before(limit);
}

}  // namespace vardant::ingestion
