/*
 * Offers each line to globals, then trade chat, then, for system messages, the handlers in
 * priority order, and stops at the first taker. The loot handler hears the line's time before
 * that, so a finished group goes out ahead of the later line's own event. All handlers share one
 * row store and one record of published lines.
 */
#include "client/chat_parser/message_classifier.h"

#include "client/chat_parser/handlers/database_row_store.h"

namespace vardant::chat {

MessageClassifier::MessageClassifier(EventBus& bus, Database& database, bool authenticated)
    : MessageClassifier(bus, std::make_unique<DatabaseRowStore>(database), authenticated) {}

// The handlers are built on the object while the parameter still owns it; ownership moves only in
// the body, once they exist.
MessageClassifier::MessageClassifier(EventBus& bus, std::unique_ptr<ChatRowStore> store, bool authenticated)
    : MessageClassifier(bus, *store, authenticated) {
    owned_store_ = std::move(store);  // the handlers keep the object, not the pointer
}

MessageClassifier::MessageClassifier(EventBus& bus, ChatRowStore& store, bool authenticated)
    : skill_gain_(bus, store, published_),
      combat_(bus, store, published_),
      death_revival_(bus, store, published_),
      loot_(bus, store, published_),
      enhancer_(bus, store, published_),
      tier_(bus, store, published_),
      globals_(bus, store, published_),
      trade_chat_(bus, store, published_),
      system_handlers_{&skill_gain_, &loot_, &tier_, &enhancer_, &death_revival_, &combat_} {
    // Both start values are set before subscribing, so they cannot overwrite a sign-in change that
    // arrives through the subscription.
    globals_.ingestion_enabled = authenticated;
    trade_chat_.ingestion_enabled = authenticated;
    auth_subscription_ = Subscription(bus, auth_state_changed_event,
                                      [this](const AuthState& state) { on_auth_state_changed(state); });
}

MessageClassifier::~MessageClassifier() { auth_subscription_.reset(); }

void MessageClassifier::set_catching_up(bool catching_up) {
    catching_up_ = catching_up;
    for (BaseHandler* handler : system_handlers_) handler->suppress_events = catching_up;
    // These two are not in the priority list and need lines of their own.
    globals_.suppress_events = catching_up;
    trade_chat_.suppress_events = catching_up;
}

void MessageClassifier::classify_and_handle(const ParsedLine& line) {
    if (each_line_once_) published_.begin_line(line.line_number);
    loot_.notify_timestamp_advanced(line.timestamp);
    if (globals_.can_handle(line)) {
        globals_.handle(line);
        return;
    }
    if (trade_chat_.can_handle(line)) {
        trade_chat_.handle(line);
        return;
    }
    // Lines of other channels end here, but their time has already been able to close a loot
    // group.
    if (!is_system_message(line)) return;
    for (BaseHandler* handler : system_handlers_) {
        // The first taker decides, even when its full pattern then fails.
        if (handler->can_handle(line)) {
            handler->handle(line);
            return;
        }
    }
}

void MessageClassifier::flush() { loot_.flush(); }

void MessageClassifier::discard_pending() { loot_.discard_pending(); }

void MessageClassifier::on_auth_state_changed(const AuthState& state) {
    globals_.ingestion_enabled = state.authenticated;
    trade_chat_.ingestion_enabled = state.authenticated;
}

}  // namespace vardant::chat
