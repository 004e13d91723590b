#pragma once
// An item reaching a new tier ("Your ... has reached tier ...").
#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class TierHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;
};

}  // namespace vardant::chat
