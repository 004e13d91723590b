#pragma once
// Damage dealt and taken, critical hits, heals, deflects, evades, dodges,
// jams and misses: the twelve combat kinds.
#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class CombatHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;
};

}  // namespace vardant::chat
