/*
 * Builds the title, body and priority of each kind of notification from chat facts or service
 * JSON, and the key by which equal globals are recognised. A service record first becomes a
 * GlobalFacts, the same form that chat events take, so both sources share one notice text and one
 * fingerprint. The trade helpers at the end pull the bracketed parts out of a message and tell
 * waypoints from other links. The functions keep no state between calls except one regex, compiled
 * on first use.
 */
#include "client/notifications/notification_texts.h"

#include <cmath>

#include "client/core/numbers.h"
#include "client/core/regex.h"
#include "client/core/unicode_text.h"
#include "client/core/utf8.h"
#include "client/notifications/manager.h"

namespace vardant::notifications {
namespace {

constexpr std::string_view kDash = " \u2014 ";

}  // namespace

GlobalFacts received_global_facts(const Json& record) {
    GlobalFacts global;
    global.global_type = text_member(record, "type");
    global.player_name = text_member(record, "player");
    global.target_name = text_member(record, "target");
    // A missing or non-numeric value leaves the default of 0.0 instead of throwing.
    if (const auto it = record.find("value"); it != record.end() && it->is_number())
        global.value = it->get<double>();
    global.value_unit = text_member(record, "unit", "PED");
    global.is_hof = flag_member(record, "hof");
    global.is_ath = flag_member(record, "ath");
    return global;
}

// NaN and infinity give 0, because llround has no defined result for them. Otherwise 12.5 gives
// 1250.
int64_t hundredths(double value) { return std::isfinite(value) ? std::llround(value * 100) : 0; }

// The value goes in as an integer, so tiny floating-point differences do not split one global in
// two. Type "kill", player "Ann", target "Atrox" and 12.5 give "kill|ann|atrox|1250". The type is
// not lower-cased, so both sources must spell it alike.
std::string global_fingerprint(const GlobalFacts& global) {
    return global.global_type + "|" + lower_text(global.player_name) + "|" + lower_text(global.target_name) +
           "|" + std::to_string(hundredths(global.value));
}

NoticeText global_notice(const GlobalFacts& global) {
    NoticeText text;
    // ATH is tested first, so a global carrying both flags is announced as an ATH.
    if (global.is_ath) {
        text = {"ATH! " + global.player_name, {}, "high"};
    } else if (global.is_hof) {
        text = {"HoF: " + global.player_name, {}, "high"};
    } else {
        text = {"Global: " + global.player_name, {}, "normal"};
    }
    text.body =
        global.target_name + std::string(kDash) + format_fixed(global.value, 2) + " " + global.value_unit;
    return text;
}

NoticeText trade_notice(std::string_view sender, std::string_view item, std::string_view channel) {
    return {"Trade: " + std::string(sender), "[" + std::string(item) + "] in " + std::string(channel), "low"};
}

NoticeText trade_request_notice(const Json& request) {
    NoticeText text{"Trade Request from " + text_member(request, "partner_name", "Unknown"), {}, "normal"};
    // The iterator is only meaningful for an object, which is why is_object() is tested again
    // before it is read.
    const auto count = request.is_object() ? request.find("item_count") : request.end();
    if (request.is_object() && count != request.end() && count->is_number_integer()) {
        const int64_t items = count->get<int64_t>();
        // A count of 0 leaves the body empty; 1 gives "1 item" and 3 gives "3 items".
        if (items != 0) text.body = std::to_string(items) + (items == 1 ? " item" : " items");
    }
    return text;
}

NoticeText server_notice(const Json& row) {
    return {text_member(row, "type", "Notification"), text_member(row, "message"), "normal"};
}

NoticeText stream_notice(const Json& creator) {
    NoticeText text{text_member(creator, "name") + " is live on " + text_member(creator, "platform"),
                    text_member(creator, "stream_title"), "normal"};
    const std::string game = text_member(creator, "game_name");
    if (!game.empty()) text.body += std::string(kDash) + game;
    return text;
}

std::vector<std::string> bracketed_texts(std::string_view message) {
    static const Regex bracket(NotificationManager::BRACKET_RE);
    // Declared outside the loop because the view returned below may point into this buffer.
    std::string decoded;
    message = well_formed_utf8(message, decoded);
    std::vector<std::string> texts;
    RegexMatch match;
    for (size_t from = 0; from < message.size() && bracket.search(message.substr(from), match);) {
        texts.emplace_back(match.group(1));
        // The match offset is relative to the substring, so it is added to the start. The pattern
        // must consume at least one character, or the loop would not advance.
        from += match.end(0);
    }
    return texts;
}

bool is_location_link(std::string_view bracketed) {
    constexpr std::string_view kWaypoint = "Waypoint";
    const std::string_view trimmed = trim_white_space(bracketed);
    // The size test comes before the subtraction, which would wrap around for a text shorter than
    // the word. "Waypoint" alone fails for want of a comma.
    return bracketed.find(',') != std::string_view::npos && trimmed.size() >= kWaypoint.size() &&
           trimmed.substr(trimmed.size() - kWaypoint.size()) == kWaypoint;
}

}  // namespace vardant::notifications
