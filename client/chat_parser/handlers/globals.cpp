/*
 * Turns lines of the globals channel into GlobalEvent records. A table describes, for each kind,
 * which pattern groups or fixed texts fill the fields, so a single loop in handle serves all
 * kinds. The first pattern that matches settles the kind; its value, place and record marks are
 * then read, the event is published, and the row is stored only while ingestion is enabled.
 */
#include "client/chat_parser/handlers/globals.h"

#include <algorithm>
#include <array>

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/numbers.h"
#include "client/core/regex.h"

namespace vardant::chat {
namespace {

// Where a kind's fields come from: group numbers of its pattern, 0 for none.
struct GlobalKind {
    std::string_view pattern;
    GlobalType type;
    int player_group;
    int target_group;
    std::string_view fixed_target;  // without a target group
    int value_group;                // none: the value is 0
    bool whole_value;               // "(\d+)" rather than "([\d.]+)"
    int unit_group;
    std::string_view fixed_unit;  // without a unit group
    int location_group;
    bool location_after_match;
};

// In the order they are tried: the first that matches decides.
constexpr std::array<GlobalKind, 9> kGlobalKinds = {{
    {GLOBAL_TEAM_KILL_PATTERN, GlobalType::TEAM_KILL, 1, 2, "", 3, false, 0, "PED", 0, true},
    {GLOBAL_RARE_PATTERN, GlobalType::RARE_ITEM, 1, 2, "", 3, false, 4, "", 0, false},
    {GLOBAL_TIER_PATTERN, GlobalType::TIER, 1, 3, "", 2, true, 0, "TIER", 0, false},
    {GLOBAL_DISCOVERY_PATTERN, GlobalType::DISCOVERY, 1, 2, "", 0, false, 0, "PED", 0, false},
    {GLOBAL_DEPOSIT_PATTERN, GlobalType::DEPOSIT, 1, 2, "", 3, false, 0, "PED", 0, true},
    {GLOBAL_CRAFT_PATTERN, GlobalType::CRAFT, 1, 2, "", 3, false, 0, "PED", 0, false},
    {GLOBAL_EXAMINE_PATTERN, GlobalType::EXAMINE, 1, 2, "", 4, false, 0, "PED", 3, false},
    {GLOBAL_PVP_PATTERN, GlobalType::PVP, 1, 0, "PvP", 2, true, 0, "kills", 0, false},
    {GLOBAL_KILL_PATTERN, GlobalType::KILL, 1, 2, "", 3, false, 0, "PED", 0, true},
}};

// The value of a kind's number group; null when it does not convert whole.
std::optional<double> value_of_group(const GlobalKind& kind, const RegexMatch& match) {
    // A kind without a number, such as a discovery, yields 0 and is kept; null is left to mean a
    // failed conversion, which drops the line.
    if (kind.value_group == 0) return 0.0;
    const std::string_view text = match.group(kind.value_group);
    if (!kind.whole_value) return parse_double(text);
    const auto whole = parse_int(text);
    if (!whole) return std::nullopt;
    // Counts and tiers are parsed as integers and then widened, so a tier text of "5" is held as
    // 5.0.
    return static_cast<double>(*whole);
}

// Entries stand in the order of kGlobalKinds, because handle uses one index for both. The patterns
// are compiled once, on the first call.
const Regex& global_pattern(size_t kind) {
    static const std::array<Regex, 9> patterns{
        Regex(kGlobalKinds[0].pattern), Regex(kGlobalKinds[1].pattern), Regex(kGlobalKinds[2].pattern),
        Regex(kGlobalKinds[3].pattern), Regex(kGlobalKinds[4].pattern), Regex(kGlobalKinds[5].pattern),
        Regex(kGlobalKinds[6].pattern), Regex(kGlobalKinds[7].pattern), Regex(kGlobalKinds[8].pattern),
    };
    return patterns[kind];
}

}  // namespace

bool GlobalsHandler::can_handle(const ParsedLine& line) const {
    // Channel and empty sender are the whole test; unlike the other handlers, no prefix is
    // checked, so lines that match no pattern also reach handle and fall through its loop.
    return line.channel == "Globals" && line.username.empty();
}

void GlobalsHandler::handle(const ParsedLine& line) {
    const std::string_view message = line.message;
    RegexMatch match;
    for (size_t i = 0; i < kGlobalKinds.size(); ++i) {
        if (!global_pattern(i).search(message, match)) continue;
        const GlobalKind& kind = kGlobalKinds[i];
        const auto value = value_of_group(kind, match);
        // A matching kind whose number does not convert ends the search: later patterns are not
        // tried on the same line.
        if (!value) return;
        GlobalEvent event;
        event.timestamp = line.timestamp;
        event.global_type = kind.type;
        event.player_name = match.group(kind.player_group);
        event.target_name = kind.target_group ? match.group(kind.target_group) : kind.fixed_target;
        event.value = *value;
        event.value_unit = kind.unit_group ? match.group(kind.unit_group) : kind.fixed_unit;
        if (kind.location_group) event.location = std::string(match.group(kind.location_group));
        // Kinds with this flag find their place in the text behind the match rather than in a
        // group. No table row sets both sources, so this never overwrites a captured location.
        if (kind.location_after_match) event.location = extract_location(message, match.end(0));
        // The two marks are looked for in the whole message, whatever the kind, and independently
        // of each other.
        event.is_hof = message.find(GLOBAL_HOF_SUFFIX) != std::string_view::npos;
        event.is_ath = message.find(GLOBAL_ATH_KEYWORD) != std::string_view::npos;
        publish(global_event, event);
        // The switch governs the row alone; the event above has been offered to the bus whether or
        // not the user is signed in.
        if (ingestion_enabled.load(std::memory_order_relaxed)) store().insert_global(event);
        return;
    }
}

std::optional<std::string> GlobalsHandler::extract_location(std::string_view message, size_t match_end) {
    // substr throws when the start lies beyond the end, so the position is clamped; a match that
    // reaches the end leaves an empty rest and therefore no location.
    std::string_view rest = message.substr(std::min(match_end, message.size()));
    if (!rest.starts_with(" at ")) return std::nullopt;
    // Drops the four characters of " at ". A rest of " at Twin Peaks!" becomes "Twin Peaks!", and
    // the trimming below leaves "Twin Peaks".
    rest.remove_prefix(4);
    static const std::string hof_sentence = " " + std::string(GLOBAL_HOF_SUFFIX) + "!";
    // The record sentence must be cut off before the trimming, which removes only trailing
    // exclamation marks and spaces and would otherwise leave its words in the place name.
    if (const size_t cut = rest.find(hof_sentence); cut != std::string_view::npos) rest = rest.substr(0, cut);
    while (!rest.empty() && (rest.back() == '!' || rest.back() == ' ')) rest.remove_suffix(1);
    // A rest made up of nothing but marks and spaces counts as no location, so the result is never
    // an empty string.
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

}  // namespace vardant::chat
