#pragma once
// The public reference data about skills and professions, normalised from the
// data API's records into typed entries. Pure; any thread.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::skills {

// Held points per skill name.
using SkillValues = std::map<std::string, double, std::less<>>;

// A profession of a skill, or a skill of a profession, with its weight. The
// weight stays the JSON number as the service sent it, so that a card prints
// "w:5" or "w:0.5" as received; anything but a non-zero number is 0.
struct WeightedName {
    std::string name;
    Json weight;

    double weight_value() const;
    std::string weight_text() const;
};

struct SkillEntry {
    std::string name;
    std::optional<std::string> category;
    std::optional<double> hp_increase;
    bool is_extractable = true;
    bool is_hidden = false;
    std::vector<WeightedName> professions;
};

struct ProfessionEntry {
    std::string name;
    std::optional<std::string> category;
    std::vector<WeightedName> skills;
};

using SkillEntries = std::vector<SkillEntry>;
using ProfessionEntries = std::vector<ProfessionEntry>;

// The values as one JSON object of reals, in name order: the upload body and the JSON file.
Json skill_values_json(const SkillValues& values);

// Records without a non-empty text `Name` are dropped; the order is kept.
// Null or missing answers count as empty lists; an answer that is no list
// throws std::runtime_error. Inside a list, what has an unexpected shape is
// left out with a warning: an element that is no object; `Properties` that
// is no object and `Professions`/`Skills` that are no list count as absent.
SkillEntries normalise_skill_entries(const Json& records);
ProfessionEntries normalise_profession_entries(const Json& records);

// The weight of the first element named `name`; nothing when none is.
const WeightedName* find_weighted(const std::vector<WeightedName>& list, std::string_view name);

}  // namespace vardant::skills
