#pragma once
// The player's deaths and revivals: published only, never stored.
#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class DeathRevivalHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;
};

}  // namespace vardant::chat
