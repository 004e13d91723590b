#pragma once
// Skill and attribute gains ("You have gained ...").
#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class SkillGainHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;
};

}  // namespace vardant::chat
