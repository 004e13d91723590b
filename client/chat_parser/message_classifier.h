#pragma once
// Routes each parsed chat line to the one handler that takes it, and owns the
// two switches every handler obeys: events muted while the watcher catches up
// or re-parses, and globals and trade messages stored only while signed in
// (it follows "auth_state_changed" for that).
//
// classify_and_handle and flush run on the reading thread (one at a time, the
// watcher's lock); set_catching_up and the sign-in switch may come from any
// thread. A failure of the store (DatabaseError) or of a handler reaches the
// caller; the line then counts as not handled.
#include <array>
#include <atomic>
#include <memory>

#include "client/chat_parser/chat_records.h"
#include "client/chat_parser/handlers/combat.h"
#include "client/chat_parser/handlers/death_revival.h"
#include "client/chat_parser/handlers/enhancer.h"
#include "client/chat_parser/handlers/globals.h"
#include "client/chat_parser/handlers/loot.h"
#include "client/chat_parser/handlers/published_lines.h"
#include "client/chat_parser/handlers/skill_gain.h"
#include "client/chat_parser/handlers/tier.h"
#include "client/chat_parser/handlers/trade_chat.h"
#include "client/core/auth_state.h"
#include "client/core/event_bus.h"

namespace vardant {
class Database;
}  // namespace vardant

namespace vardant::chat {

class ChatRowStore;

class MessageClassifier {
public:
    // Rows go to `database`.
    MessageClassifier(EventBus& bus, Database& database, bool authenticated = false);
    // Rows go to `store`, which must outlive the classifier.
    MessageClassifier(EventBus& bus, ChatRowStore& store, bool authenticated = false);
    // Unsubscribes first: the sign-in thread may still publish.
    ~MessageClassifier();
    MessageClassifier(const MessageClassifier&) = delete;
    MessageClassifier& operator=(const MessageClassifier&) = delete;

    // Mutes (true) or unmutes the events of all eight handlers.
    void set_catching_up(bool catching_up);
    bool catching_up() const { return catching_up_.load(); }
    // Whether globals and trade messages are stored now.
    bool ingestion_enabled() const { return globals_.ingestion_enabled.load(); }

    void classify_and_handle(const ParsedLine& line);
    // Publishes (unless muted) and stores the pending loot group.
    void flush();
    // Forgets the pending loot group unsaved: for a reader that goes back to
    // read its lines again (after the database rolled its rows back).
    void discard_pending();
    // For such a reader: from now on the events of each line, known by its
    // number, go out once; a line handled again stores its rows again but
    // publishes nothing it published before.
    void publish_each_line_once() { each_line_once_ = true; }
    // The line numbers start over (a re-parse, a replaced or truncated log).
    void forget_published_lines() { published_.forget(); }
    // Whether a loot group waits for a line of a later second.
    bool loot_pending() const { return loot_.pending().has_value(); }

private:
    MessageClassifier(EventBus& bus, std::unique_ptr<ChatRowStore> store, bool authenticated);
    void on_auth_state_changed(const AuthState& state);

    std::unique_ptr<ChatRowStore> owned_store_;
    std::atomic<bool> catching_up_{false};
    bool each_line_once_ = false;
    PublishedLines published_;  // before the handlers, which keep it
    SkillGainHandler skill_gain_;
    CombatHandler combat_;
    DeathRevivalHandler death_revival_;
    LootHandler loot_;
    EnhancerBreakHandler enhancer_;
    TierHandler tier_;
    GlobalsHandler globals_;
    TradeChatHandler trade_chat_;
    // The system-message handlers in their order of priority.
    std::array<BaseHandler*, 6> system_handlers_;
    // Last member: unsubscribed before any handler goes.
    Subscription auth_subscription_;
};

}  // namespace vardant::chat
