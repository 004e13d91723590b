/*
 * Recognises the lines that report the player's death or revival and publishes an event for each.
 * The prefix test in can_handle only screens lines; the patterns in handle decide, death first. A
 * line that fits neither pattern publishes nothing, and no row is written in either case.
 */
#include "client/chat_parser/handlers/death_revival.h"

#include "client/core/chat_patterns.h"
#include "client/core/regex.h"

namespace vardant::chat {

bool DeathRevivalHandler::can_handle(const ParsedLine& line) const {
    return is_system_message(line) && (line.message.starts_with("You were killed by") ||
                                       line.message.starts_with("You have been revived"));
}

void DeathRevivalHandler::handle(const ParsedLine& line) {
    static const Regex death(DEATH_PATTERN);
    static const Regex revival(REVIVAL_PATTERN);
    RegexMatch match;
    if (death.search(line.message, match)) {
        // The one word after "the" is the creature's adjective; the rest is its name.
        publish(player_death_event, PlayerDeathEvent{line.timestamp, std::string(match.group(1))});
    } else if (revival.search(line.message)) {
        publish(player_revived_event, PlayerRevivedEvent{line.timestamp});
    }
}

}  // namespace vardant::chat
