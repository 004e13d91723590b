/*
 * Converts the rules for globals to and from their stored JSON map. from_dict reads the fields
 * through member, which treats a missing field and a null one alike and throws on a wrong type, so
 * a rule loads whole or not at all. to_dict leaves out unset optional fields, which from_dict
 * reads back as unset.
 */
#include "client/notifications/notification_records.h"

namespace vardant::notifications {
namespace {

// The member `key`, or nothing when it is missing or null; a member of the
// wrong kind fails the whole rule.
const Json* member(const Json& map, const char* key, bool (Json::*is_kind)() const noexcept,
                   const char* kind) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    if (!((*it).*is_kind)()) throw RuleFormatError(std::string("rule field ") + key + " is not " + kind);
    // Points into map, so it is valid only while the map lives unchanged.
    return &*it;
}

std::optional<std::string> optional_text(const Json& map, const char* key) {
    const Json* value = member(map, key, &Json::is_string, "text");
    return value ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::optional<bool> optional_flag(const Json& map, const char* key) {
    const Json* value = member(map, key, &Json::is_boolean, "a boolean");
    return value ? std::optional(value->get<bool>()) : std::nullopt;
}

}  // namespace

Json GlobalNotificationRule::to_dict() const {
    Json map = Json::object();
    map["id"] = id;
    map["enabled"] = enabled;
    map["action"] = action;
    map["priority"] = priority;
    if (player_name) map["player_name"] = *player_name;
    if (mob_name) map["mob_name"] = *mob_name;
    if (item_name) map["item_name"] = *item_name;
    if (min_value) map["min_value"] = *min_value;
    if (global_types) map["global_types"] = *global_types;
    // Tested for presence, not value: a require_hof of false is written, an unset one is not.
    if (require_hof) map["require_hof"] = *require_hof;
    if (require_ath) map["require_ath"] = *require_ath;
    return map;
}

GlobalNotificationRule GlobalNotificationRule::from_dict(const Json& map) {
    if (!map.is_object()) throw RuleFormatError("a rule is not a map");
    GlobalNotificationRule rule;
    const auto id = optional_text(map, "id");
    if (!id) throw RuleFormatError("a rule has no id");
    rule.id = *id;
    // An absent field leaves the struct's default: enabled, "notify" and priority 0.
    if (const auto enabled = optional_flag(map, "enabled")) rule.enabled = *enabled;
    if (const auto action = optional_text(map, "action")) rule.action = *action;
    // 2 is accepted, but 2.0 is a float to the JSON library and fails the rule.
    if (const Json* priority = member(map, "priority", &Json::is_number_integer, "an integer")) {
        rule.priority = priority->get<int64_t>();
    }
    rule.player_name = optional_text(map, "player_name");
    rule.mob_name = optional_text(map, "mob_name");
    rule.item_name = optional_text(map, "item_name");
    // Integers pass as well: 50 becomes 50.0.
    if (const Json* value = member(map, "min_value", &Json::is_number, "a number")) {
        rule.min_value = value->get<double>();
    }
    if (const Json* types = member(map, "global_types", &Json::is_array, "a list")) {
        std::vector<std::string> list;
        for (const Json& type : *types) {
            // One entry of another type fails the whole rule; dropping it would change what the
            // rule matches.
            if (!type.is_string()) throw RuleFormatError("rule field global_types holds no text");
            list.push_back(type.get<std::string>());
        }
        // An empty list stays set, distinct from a missing one.
        rule.global_types = std::move(list);
    }
    rule.require_hof = optional_flag(map, "require_hof");
    rule.require_ath = optional_flag(map, "require_ath");
    return rule;
}

}  // namespace vardant::notifications
