/*
 * Turns loosely shaped JSON records into values the cards can use without testing each step.
 * Lookups fall back to shared empty values, so a caller can chain from a record to a nested member
 * even when the outer one is missing; site paths leave here encoded and rich text sanitised.
 */
#include "client/overlay/community/community_card_text.h"

#include <nlohmann/json.hpp>

#include "client/api/url_encoding.h"
#include "client/api/value_text.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::community {

namespace {
// Lookups return references, so this fallback must outlive the call; returning a temporary would
// leave the caller a dangling reference.
const Json& null_json() {
    static const Json value(nullptr);
    return value;
}
const Json& empty_list() {
    static const Json value = Json::array();
    return value;
}
}  // namespace

const Json& member_of(const Json& record, const char* key) {
    if (!record.is_object()) return null_json();
    const auto it = record.find(key);
    return it == record.end() ? null_json() : *it;
}

const Json& list_of(const Json& record, const char* key) {
    const Json& value = member_of(record, key);
    return value.is_array() ? value : empty_list();
}

std::string string_of(const Json& record, const char* key) {
    const Json& value = member_of(record, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string name_path(const char* prefix, const std::string& name) {
    return prefix + api::encode_name_segment(name);
}

std::string id_path(const char* prefix, const Json& id) {
    return prefix + api::encode_path_segment(id.is_null() ? std::string() : api::ValueText(id).str());
}

QString card_rich_text(const std::string& html) {
    return ui::sanitized_rich_text(QString::fromStdString(html), ui::card_rich_text_policy());
}

}  // namespace vardant::overlay::community
