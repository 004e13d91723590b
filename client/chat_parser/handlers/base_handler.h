#pragma once
// The base of every chat-message handler and its two switches. The flags are
// written by other threads (catch-up, sign-in) while the reading thread reads
// them once per line.
#include <atomic>

#include "client/chat_parser/chat_records.h"
#include "client/chat_parser/handlers/published_lines.h"
#include "client/core/event_bus.h"

namespace vardant {
class EventBus;
}  // namespace vardant

namespace vardant::chat {

class ChatRowStore;

// Channel "System" with an empty sender: the game speaking to the player.
inline bool is_system_message(const ParsedLine& line) {
    return line.channel == "System" && line.username.empty();
}

class BaseHandler {
public:
    // `published` is shared by the handlers of one reader.
    BaseHandler(EventBus& bus, ChatRowStore& store, PublishedLines& published)
        : bus_(bus), store_(store), published_(published) {}
    virtual ~BaseHandler() = default;
    BaseHandler(const BaseHandler&) = delete;
    BaseHandler& operator=(const BaseHandler&) = delete;

    // A cheap test of channel, sender and message prefix.
    virtual bool can_handle(const ParsedLine& line) const = 0;
    // The full pattern match, the event and the row; a line that fits no
    // pattern (or whose number does not convert) is dropped.
    virtual void handle(const ParsedLine& line) = 0;

    // When set, nothing is published; rows are still written.
    std::atomic<bool> suppress_events{false};
    // The user is signed in: the globals and trade-chat handlers store their rows.
    std::atomic<bool> ingestion_enabled{false};

protected:
    // Unless muted, or the event went out when the line was handled before.
    template <class Record>
    void publish(const Event<Record>& event, const Record& record) {
        if (suppress_events.load(std::memory_order_relaxed) || !published_.first_time()) return;
        bus_.publish(event, record);
    }

    ChatRowStore& store() { return store_; }

private:
    EventBus& bus_;
    ChatRowStore& store_;
    PublishedLines& published_;
};

}  // namespace vardant::chat
