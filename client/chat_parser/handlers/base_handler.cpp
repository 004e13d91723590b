/*
 * Passes a named event and its type-erased payload straight to the event bus.
 */
#include "client/chat_parser/handlers/base_handler.h"

#include "client/core/event_bus.h"

namespace vardant::chat {

void BaseHandler::publish_payload(std::string_view event, const std::any& payload) {
    bus_.publish(event, payload);
}

}  // namespace vardant::chat
