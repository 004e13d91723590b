#pragma once
// Looted stacks, grouped by identical time to the second: the items of one
// kill. A group is published and stored when it is complete (a later line, an
// earlier loot time, or a flush), never item by item.
#include <optional>

#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class LootHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;

    // Flushes the pending group when `timestamp` is later than its time.
    void notify_timestamp_advanced(const ChatTime& timestamp);
    // Publishes (unless muted now) and stores the pending group, if any. When
    // storing fails the group stays pending, marked as published, and the
    // failure goes to the caller: a retry stores it without a second event.
    void flush();
    // Forgets the pending group unsaved (its lines are to be read again).
    void discard_pending();

    const std::optional<LootGroup>& pending() const { return pending_; }

private:
    std::optional<LootGroup> pending_;
    bool pending_published_ = false;
};

}  // namespace vardant::chat
