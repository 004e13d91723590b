#pragma once
// An enhancer breaking on an item, with the shrapnel it left.
#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class EnhancerBreakHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;
};

}  // namespace vardant::chat
