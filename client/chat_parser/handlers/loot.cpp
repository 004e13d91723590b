/*
 * Gathers loot lines into one pending group per second. A line of the same time joins the group; a
 * loot line of another time, or a later timestamp from the classifier, sends it through flush(),
 * which publishes first and stores second.
 */
#include "client/chat_parser/handlers/loot.h"

#include <utility>

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/numbers.h"
#include "client/core/regex.h"

namespace vardant::chat {

bool LootHandler::can_handle(const ParsedLine& line) const {
    return is_system_message(line) && line.message.starts_with("You received ");
}

void LootHandler::handle(const ParsedLine& line) {
    static const Regex pattern(LOOT_PATTERN);
    RegexMatch match;
    if (!pattern.search(line.message, match)) return;
    const auto quantity = parse_int(match.group(2));
    const auto value = parse_double(match.group(3));
    if (!quantity || !value) return;

    LootItem item{line.timestamp, std::string(match.group(1)), *quantity, *value};
    // Stacks worth 0.50 and 1.25 in the same second become one group of two items with a total of
    // 1.75.
    if (pending_ && pending_->timestamp == line.timestamp) {
        pending_->total_value_ped += item.value_ped;
        pending_->items.push_back(std::move(item));
        return;
    }
    // If this throws, the new item is in no group yet, so its line has to be handled again.
    flush();
    pending_ = LootGroup{line.timestamp, {}, item.value_ped};
    pending_->items.push_back(std::move(item));
    pending_published_ = false;
}

void LootHandler::notify_timestamp_advanced(const ChatTime& timestamp) {
    if (pending_ && timestamp > pending_->timestamp) flush();
}

void LootHandler::flush() {
    if (!pending_) return;
    LootGroup group = std::move(*pending_);
    pending_.reset();
    // A muted group stays unmarked: when its storing fails and events are unmuted before the
    // retry, the retry still publishes it.
    if (!pending_published_ && !suppress_events.load(std::memory_order_relaxed)) {
        publish(loot_group_event, group);
        pending_published_ = true;
    }
    try {
        store().insert_loot_group(group);
    } catch (...) {
        pending_ = std::move(group);
        throw;
    }
    pending_published_ = false;
}

void LootHandler::discard_pending() {
    pending_.reset();
    pending_published_ = false;
}

}  // namespace vardant::chat
