/*
 * Turns the data API's loosely shaped JSON records into typed skill and profession entries, and
 * writes held values back out as one JSON object. Both normalise functions first reject an answer
 * that is no list, then walk its object elements, skip those without a usable name, and pass each
 * record's nested list to one shared helper. Member lookups yield a null value instead of failing,
 * so a missing member and one of the wrong type take the same path.
 */
#include "client/skills/skill_entries.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "client/core/logger.h"

namespace vardant::skills {

namespace {

// The reference points into `record` or at a static null, so it must not outlive the record.
// Callers can test the type at once, without asking first whether the member exists.
const Json& member_or_null(const Json& record, const char* key) {
    static const Json null_value;
    const Json* found = find_member(record, key);
    return found ? *found : null_value;
}

log::Logger& entries_log() { return log::get_logger("SkillSync"); }

// A member that is an object; null (absent) for any other value.
const Json& record_member(const Json& record, const char* key) {
    static const Json null_value;
    const Json& member = member_or_null(record, key);
    return member.is_object() ? member : null_value;
}

std::optional<std::string> name_of(const Json& record) {
    const Json& name = member_or_null(record, "Name");
    if (!name.is_string() || name.get_ref<const std::string&>().empty()) return std::nullopt;
    return name.get<std::string>();
}

// Takes plain text or an object with a text `Name`. An empty text still counts as a category,
// which category_heading shows as it is; only nullopt leads to the UNCATEGORIZED heading.
std::optional<std::string> category_of(const Json& record) {
    const Json& category = member_or_null(record, "Category");
    if (category.is_string()) return category.get<std::string>();
    if (category.is_object()) {
        const Json& name = member_or_null(category, "Name");
        if (name.is_string()) return name.get<std::string>();
    }
    return std::nullopt;
}

Json weight_of(const Json& element) {
    const Json& weight = member_or_null(element, "Weight");
    // A weight of 0.5 is passed on as the same JSON number, while the text "5", null and 0.0 all
    // become the integer 0.
    if (weight.is_number() && weight.get<double>() != 0.0) return weight;
    return Json(0);
}

// `Profession.Name` (or `Skill.Name`) when the nested object has a text name,
// else the element's own text `Name`, else "". Elements that are no records
// are left out.
std::vector<WeightedName> weighted_names(const Json& list, const char* nested, const std::string& list_name) {
    std::vector<WeightedName> result;
    for (const Json& element : object_elements(list, list_name, entries_log())) {
        std::string name;
        const Json& inner = member_or_null(element, nested);
        if (inner.is_object() && member_or_null(inner, "Name").is_string()) {
            // A const Json must not be indexed with a missing key; the condition above has already
            // shown that `Name` is there.
            name = inner["Name"].get<std::string>();
        } else if (member_or_null(element, "Name").is_string()) {
            name = element["Name"].get<std::string>();
        }
        // An element without any text name is still added, with an empty name, so it counts
        // towards the list size that the skill_count sort compares.
        result.push_back(WeightedName{std::move(name), weight_of(element)});
    }
    return result;
}

}  // namespace

Json skill_values_json(const SkillValues& values) {
    // Starting from an explicit object makes an empty map come out as {} and not as null.
    Json object = Json::object();
    for (const auto& [name, points] : values) object[name] = points;
    return object;
}

double WeightedName::weight_value() const { return weight.is_number() ? weight.get<double>() : 0.0; }

std::string WeightedName::weight_text() const { return write_json(weight); }

namespace {

// A whole answer of another kind is a failed fetch: the lists held stay, and
// a list never fetched is asked for again on its next read.
void expect_list(const Json& records, const char* what) {
    if (!records.is_null() && !records.is_array())
        throw std::runtime_error(std::string(what) + " is not a list");
}

}  // namespace

SkillEntries normalise_skill_entries(const Json& records) {
    expect_list(records, "The skill list");
    SkillEntries entries;
    for (const Json& record : object_elements(records, "skill list", entries_log())) {
        auto name = name_of(record);
        if (!name) continue;
        const Json& properties = record_member(record, "Properties");
        SkillEntry entry;
        entry.name = std::move(*name);
        entry.category = category_of(record);
        // Without a `Properties` object the defaults of SkillEntry stand: no HP increase,
        // extractable, not hidden.
        if (properties.is_object()) {
            const Json& hp = member_or_null(properties, "HpIncrease");
            if (hp.is_number()) entry.hp_increase = hp.get<double>();
            const Json& extractable = member_or_null(properties, "IsExtractable");
            // Only an explicit false clears this flag, and only an explicit true sets `is_hidden`
            // below; a missing member or another type leaves the default.
            entry.is_extractable = !(extractable.is_boolean() && !extractable.get<bool>());
            const Json& hidden = member_or_null(properties, "IsHidden");
            entry.is_hidden = hidden.is_boolean() && hidden.get<bool>();
        }
        // The label reads `entry.name` because `name` was moved from above, so the entry's name
        // has to be set before this call.
        entry.professions = weighted_names(member_or_null(record, "Professions"), "Profession",
                                           "professions of " + entry.name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

ProfessionEntries normalise_profession_entries(const Json& records) {
    expect_list(records, "The profession list");
    ProfessionEntries entries;
    for (const Json& record : object_elements(records, "profession list", entries_log())) {
        auto name = name_of(record);
        if (!name) continue;
        ProfessionEntry entry;
        entry.name = std::move(*name);
        entry.category = category_of(record);
        entry.skills = weighted_names(member_or_null(record, "Skills"), "Skill", "skills of " + entry.name);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Names are compared exactly, with case. The pointer refers into `list` and is good only while
// that vector lives unchanged.
const WeightedName* find_weighted(const std::vector<WeightedName>& list, std::string_view name) {
    for (const auto& element : list) {
        if (element.name == name) return &element;
    }
    return nullptr;
}

}  // namespace vardant::skills
