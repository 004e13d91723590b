/*
 * Turns parsed chat events into the JSON items that are uploaded, and decides which of them are
 * worth queueing. A global goes through admit_global, which checks lengths and builds the item;
 * global_identity then hashes the item's fields so that equal globals can be recognised. A trade
 * is judged by its text and its age before trade_item builds it. Both trade tests also work on
 * rows read back from storage, so fresh and stored trades meet the same rules. Only the two
 * compiled patterns persist between calls.
 */
#include "client/ingestion/upload_items.h"

#include <fmt/format.h>

#include "client/core/numbers.h"
#include "client/core/regex.h"
#include "client/core/sha256.h"
#include "client/core/unicode_text.h"
#include "client/core/utf8.h"
#include "client/ingestion/ingestion_constants.h"

namespace vardant::ingestion {
namespace {

constexpr size_t kLoggedGlobals = 5;
constexpr size_t kLoggedTrades = 3;
constexpr size_t kLoggedMessageLength = 80;

// A stored 55.0 and a parsed 55 are the same value.
std::string value_text(const Json& item) {
    const auto it = item.find("value");
    if (it != item.end() && it->is_number()) return format_shortest(it->get<double>());
    // A value that is not a number goes in as its text, and a missing one as empty text, so the
    // identity can be built from any row.
    return text_member(item, "value", "");
}

// Gives 0.0 for a missing or non-numeric member, so describing a malformed item in the log cannot
// throw here.
double member_number(const Json& item, const char* key) {
    const auto it = item.find(key);
    return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string oversize_warning(std::string_view what, size_t length) {
    return fmt::format("Dropping global: {} too long ({} chars)", what, length);
}

}  // namespace

Json global_item(const chat::GlobalEvent& event) {
    Json item = Json::object();
    item["timestamp"] = event.timestamp.to_string();
    item["type"] = chat::value_of(event.global_type);
    item["player"] = event.player_name;
    item["target"] = event.target_name;
    item["value"] = event.value;
    item["unit"] = event.value_unit;
    item["location"] = event.location ? Json(*event.location) : Json(nullptr);
    item["hof"] = event.is_hof;
    item["ath"] = event.is_ath;
    return item;
}

Json trade_item(const chat::TradeChatMessage& message) {
    Json item = Json::object();
    item["timestamp"] = message.timestamp.to_string();
    item["channel"] = message.channel;
    item["username"] = message.username;
    item["message"] = message.message;
    return item;
}

// Lengths are counted in code points, not bytes: "é" counts as one although UTF-8 stores it in
// two. A length equal to the limit passes. An overlong player or target rejects the whole global,
// while an overlong location is only cut, so a returned warning does not by itself mean that the
// item is gone.
AdmittedGlobal admit_global(const chat::GlobalEvent& event) {
    if (const size_t length = count_code_points(event.player_name); length > MAX_PLAYER_LENGTH) {
        return {std::nullopt, oversize_warning("player name", length)};
    }
    if (const size_t length = count_code_points(event.target_name); length > MAX_TARGET_LENGTH) {
        return {std::nullopt, oversize_warning("target name", length)};
    }
    AdmittedGlobal admitted{global_item(event), std::nullopt};
    if (!event.location) return admitted;
    if (const size_t length = count_code_points(*event.location); length > MAX_LOCATION_LENGTH) {
        admitted.warning = fmt::format("Dropping global: location too long ({} chars), truncating", length);
        (*admitted.item)["location"] = std::string(first_code_points(*event.location, MAX_LOCATION_LENGTH));
    }
    return admitted;
}

// Joins the fields with "|" in a fixed order and hashes the result. Type "a", player "b", target
// "c", value text "55", no unit, no location and only hof set give "a|b|c|55|PED||1|0". The
// timestamp is left out, so the same event at two times has one identity. Changing the order or a
// default changes every identity.
std::string global_identity(const Json& item) {
    const auto it = item.find("unit");
    const std::string unit = it == item.end() ? "PED" : text_member(item, "unit", "");
    const std::string text = fmt::format(
        "{}|{}|{}|{}|{}|{}|{}|{}", text_member(item, "type", ""), text_member(item, "player", ""),
        text_member(item, "target", ""), value_text(item), unit, text_member(item, "location", ""),
        flag_member(item, "hof") ? "1" : "0", flag_member(item, "ath") ? "1" : "0");
    return sha256_hex(text);
}

bool passes_trade_filter(std::string_view message) {
    static const Regex keywords(TRADE_KEYWORDS_RE, Regex::LetterCase::ignored);
    static const Regex item_link(ITEM_LINK_RE);
    // Must outlive the searches below: the view returned by well_formed_utf8 may point into this
    // buffer.
    std::string decoded;
    message = well_formed_utf8(message, decoded);
    return keywords.search(message) || item_link.search(message);
}

bool older_than_max_trade_age(const ChatTime& time, const LocalDateTime& now) {
    constexpr int64_t kMicros = 1'000'000;
    // Whole seconds are widened to microseconds before the clock's fraction is added: 10 s apart
    // plus 500,000 µs gives 10,500,000. An age exactly at the limit is still accepted, and a chat
    // time ahead of the clock gives a negative age, which also passes.
    const int64_t age = (now.time - time) * kMicros + now.microseconds;
    return age > MAX_TRADE_AGE.count() * kMicros;
}

bool older_than_max_trade_age(const Json& trade, const LocalDateTime& now) {
    const auto it = trade.find("timestamp");
    if (it == trade.end() || !it->is_string()) return false;
    const auto time = ChatTime::parse(it->get_ref<const std::string&>());
    return time && older_than_max_trade_age(*time, now);
}

std::vector<std::string> failed_chunk_lines(UploadKind kind, const std::vector<Json>& chunk) {
    std::vector<std::string> lines;
    const std::string_view name = kind_name(kind);
    if (kind == UploadKind::global) {
        for (size_t i = 0; i < chunk.size() && i < kLoggedGlobals; ++i) {
            const Json& item = chunk[i];
            const std::string unit = item.contains("unit") ? text_member(item, "unit", "?") : "PED";
            lines.push_back(
                fmt::format("  [{}] {} | {} → {} | {} {} | occ={} | ts={}", name,
                            text_member(item, "type", "?"), text_member(item, "player", "?"),
                            text_member(item, "target", "?"), format_fixed(member_number(item, "value"), 2),
                            unit, text_member(item, "occurrence", "?"), text_member(item, "timestamp", "?")));
        }
        // A chunk of 12 globals gives five detail lines and then "... and 7 more"; an empty chunk
        // gives no lines.
        if (chunk.size() > kLoggedGlobals) {
            lines.push_back(fmt::format("  ... and {} more {} events", chunk.size() - kLoggedGlobals, name));
        }
        return lines;
    }
    for (size_t i = 0; i < chunk.size() && i < kLoggedTrades; ++i) {
        const Json& item = chunk[i];
        std::string message = text_member(item, "message", "?");
        if (count_code_points(message) > kLoggedMessageLength) {
            // Cutting by code points keeps a multi-byte character whole. A message of 100 code
            // points becomes 80 plus the three dots.
            message = std::string(first_code_points(message, kLoggedMessageLength)) + "...";
        }
        lines.push_back(fmt::format("  [{}] {} in {}: {} | ts={}", name, text_member(item, "username", "?"),
                                    text_member(item, "channel", "?"), message,
                                    text_member(item, "timestamp", "?")));
    }
    if (chunk.size() > kLoggedTrades) {
        lines.push_back(fmt::format("  ... and {} more {} messages", chunk.size() - kLoggedTrades, name));
    }
    return lines;
}

}  // namespace vardant::ingestion
