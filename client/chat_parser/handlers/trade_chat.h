#pragma once
// Messages of the trade channels, from any sender (the user's own included).
// Published always, stored only while the user is signed in; the uploader
// filters them later.
#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class TradeChatHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;
};

}  // namespace vardant::chat
