/*
 * Reads nested wiki records into flat rows and short texts. The row builders walk a list through
 * list_or_empty, so a missing list yields no rows, and pick display names with first_text, which
 * tries several paths in turn. Rows that open another entity go through linked_row, which adds the
 * hidden target keys beside the visible columns. Chain edges and profession shares need two passes
 * over their data, because a row there depends on values gathered from the whole list first.
 */
#include "client/data/wiki_info.h"

#include <array>
#include <map>
#include <nlohmann/json.hpp>

#include "client/core/numbers.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"

namespace vardant::data {

namespace {

// The first of the keyed values that is a non-empty text, else `fallback`.
std::string first_text(const Json& record,
                       std::initializer_list<std::initializer_list<std::string_view>> paths,
                       const std::string& fallback) {
    // Order decides: the nested name comes before the record's own, and an empty or non-text value
    // moves on to the next path instead of ending the search.
    for (const auto& path : paths) {
        const Json& value = deep_get_path(record, path, null_json());
        if (value.is_string() && !value.get_ref<const std::string&>().empty())
            return value.get<std::string>();
    }
    return fallback;
}

// fmt_int, with "-" for 0 as well.
Json amount_cell(const Json& amount) { return is_falsy(amount) ? Json("-") : amount; }

Json linked_row(Json row, const std::string& name, std::string_view type) {
    // The row is taken by value and handed back, so callers can build it in place and push the
    // result in one expression.
    row["_ref"] = name;
    row["_type"] = std::string(type);
    return row;
}

}  // namespace

std::string format_cooldown(const Json& cooldown) {
    if (!cooldown.is_object() || cooldown.empty()) return "-";
    constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kUnits{
        {{"days", "day"}, {"hours", "hour"}, {"minutes", "minute"}, {"seconds", "second"}}};
    std::string text;
    for (const auto& [key, unit] : kUnits) {
        const Json& value = deep_get(cooldown, key);
        // Units that are absent or 0 are dropped, so {days: 1, hours: 0, minutes: 30} reads "1
        // day, 30 minutes".
        if (is_falsy(value)) continue;
        // A value that is no number compares unequal to 1.0 here and takes the plural.
        const bool one = number_value(value) == 1.0;
        text += (text.empty() ? "" : ", ") + plain_text(value) + " " + std::string(unit) + (one ? "" : "s");
    }
    return text.empty() ? "-" : text;
}

LocationGroup location_group(std::string_view type) {
    // Built once on first use, which the language makes thread-safe. The keys view string
    // literals, so they stay valid for the whole run. Matching is exact and case-sensitive, and an
    // unlisted type ends as `other`.
    static const std::map<std::string_view, LocationGroup> kGroups{
        {"Teleporter", LocationGroup::teleporter},
        {"Apartment", LocationGroup::estate},
        {"Estate", LocationGroup::estate},
        {"House", LocationGroup::estate},
        {"Villa", LocationGroup::estate},
        {"Penthouse", LocationGroup::estate},
        {"Outpost", LocationGroup::settlement},
        {"Camp", LocationGroup::settlement},
        {"City", LocationGroup::settlement},
        {"Settlement", LocationGroup::settlement},
        {"Area", LocationGroup::area},
        {"WaveEvent", LocationGroup::wave_event},
    };
    const auto found = kGroups.find(type);
    return found == kGroups.end() ? LocationGroup::other : found->second;
}

std::string facility_name(const Json& facility) {
    if (facility.is_string()) return facility.get<std::string>();
    const Json& name = deep_get(facility, "Name");
    if (!name.is_null()) return plain_text(name);
    // Reached only by an entry that is neither text nor has a Name; showing its JSON keeps the
    // entry visible instead of dropping it.
    return write_json(facility);
}

Json mission_reward_rows(const Json& mission) {
    Json rows = Json::array();
    const Json& rewards = deep_get(mission, "Rewards");
    for (const Json& item : list_or_empty(deep_get(rewards, "Items"))) {
        Json amount = deep_get(item, "Amount");
        // Quantity stands in only when Amount is null. An Amount of 0 is kept and shown as "-",
        // even if a Quantity is present.
        if (amount.is_null()) amount = deep_get(item, "Quantity");
        rows.push_back({{"Reward", first_text(item, {{"Item", "Name"}, {"Name"}}, "Unknown")},
                        {"Amount", amount_cell(amount)},
                        {"Type", "Item"}});
    }
    for (const Json& skill : list_or_empty(deep_get(rewards, "Skills"))) {
        rows.push_back({{"Reward", first_text(skill, {{"Skill", "Name"}, {"Name"}}, "Unknown")},
                        {"Amount", amount_cell(deep_get(skill, "Amount"))},
                        {"Type", "Skill"}});
    }
    for (const Json& unlock : list_or_empty(deep_get(rewards, "Unlocks"))) {
        // Unlocks have no amount to read, so the cell is fixed at "-" to keep the same three
        // columns in every reward row.
        rows.push_back(
            {{"Reward", first_text(unlock, {{"Name"}}, "Unknown")}, {"Amount", "-"}, {"Type", "Unlock"}});
    }
    return rows;
}

Json mission_dependency_rows(const Json& mission) {
    Json rows = Json::array();
    const Json& dependencies = deep_get(mission, "Dependencies");
    for (const auto& [key, relation] :
         {std::pair{"Prerequisites", "Prerequisite"}, {"Dependents", "Dependent"}}) {
        for (const Json& link : list_or_empty(deep_get(dependencies, key))) {
            const std::string name = first_text(link, {{"Mission", "Name"}, {"Name"}}, "Unknown");
            rows.push_back(linked_row({{"Mission", name}, {"Relation", relation}}, name, "Mission"));
        }
    }
    return rows;
}

Json chain_edge_rows(const Json& graph) {
    Json rows = Json::array();
    const Json& nodes = list_or_empty(deep_get(graph, "nodes"));
    const Json& edges = list_or_empty(deep_get(graph, "edges"));
    if (nodes.empty() || edges.empty()) return rows;
    // Ids are keyed by their plain text, so an id stored as the integer 7 in a node matches the
    // text "7" in an edge. A real 7.0 becomes "7.0" and would not match.
    std::map<std::string, std::string> names;
    for (const Json& node : nodes) {
        const Json& id = deep_get(node, "Id");
        if (id.is_null()) continue;
        // emplace keeps the first entry, so when two nodes share an id the earlier name wins. A
        // node without a name gets the same "#7" form as an id that no node has.
        names.emplace(plain_text(id), first_text(node, {{"Name"}}, "#" + plain_text(id)));
    }
    const auto name_of = [&names](const Json& id) {
        const auto found = names.find(plain_text(id));
        return found == names.end() ? "#" + plain_text(id) : found->second;
    };
    for (const Json& edge : edges) {
        const Json& from = deep_get(edge, "FromId");
        const Json& to = deep_get(edge, "ToId");
        // Both ends are required, as a row with one end would state no relation. An end that is
        // present but matches no node still gives a row through the "#" fallback.
        if (from.is_null() || to.is_null()) continue;
        rows.push_back({{"Prerequisite", name_of(from)}, {"Unlocks", name_of(to)}});
    }
    return rows;
}

Json unlock_rows(const Json& unlocks, const std::string& entity, const std::string& level_header) {
    Json rows = Json::array();
    for (const Json& unlock : list_or_empty(unlocks)) {
        // The fallback here is an empty name, not "Unknown" as in the reward and dependency rows.
        const std::string name = first_text(unlock, {{entity, "Name"}, {"Name"}}, "");
        rows.push_back(linked_row({{entity, name}, {level_header, deep_get(unlock, "Level")}}, name, entity));
    }
    return rows;
}

ProfessionShares profession_shares(const Json& profession) {
    ProfessionShares shares;
    // First pass: the total has to be complete before a share can be computed. NumberSum supplies
    // it twice, as a JSON number for display and as a double for the division below.
    NumberSum total;
    for (const Json& skill : list_or_empty(deep_get(profession, "Skills")))
        total.add(deep_get(skill, "Weight"));
    shares.total_weight = total.result();
    const double sum = total.as_double();
    for (const Json& skill : list_or_empty(deep_get(profession, "Skills"))) {
        const Json& given = deep_get(skill, "Weight");
        // A missing or non-numeric weight is shown as 0 and gets no share, and get<double>() below
        // then always meets a number.
        const Json weight = given.is_number() ? given : Json(0);
        // Weights 30 and 10 give a sum of 40 and shares of 75.0% and 25.0%. The guard keeps an
        // empty or all-zero list from dividing by zero.
        const double share = sum > 0 ? weight.get<double>() / sum * 100.0 : 0.0;
        const std::string name = first_text(skill, {{"Skill", "Name"}, {"Name"}}, "");
        // Only a share of exactly 0 leaves the cell blank; a tiny one such as 0.01 still reads
        // "0.0%".
        shares.rows.push_back(linked_row(
            {{"Skill", name}, {"Weight", weight}, {"%", share == 0.0 ? "" : format_fixed(share, 1) + "%"}},
            name, "Skill"));
    }
    return shares;
}

}  // namespace vardant::data
