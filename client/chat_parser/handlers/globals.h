#pragma once
// The game's global announcements (channel "Globals", no sender). Published
// always, stored only while the user is signed in: the stored rows are the
// upload queue.
#include <optional>
#include <string>
#include <string_view>

#include "client/chat_parser/handlers/base_handler.h"

namespace vardant::chat {

class GlobalsHandler : public BaseHandler {
public:
    using BaseHandler::BaseHandler;
    bool can_handle(const ParsedLine& line) const override;
    void handle(const ParsedLine& line) override;

    // The place named after " at " in the rest of `message` from `match_end`:
    // cut at the Hall of Fame sentence, trailing "!" and blanks removed; null
    // when there is none.
    static std::optional<std::string> extract_location(std::string_view message, size_t match_end);
};

}  // namespace vardant::chat
