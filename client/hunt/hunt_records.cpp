/*
 * Works out loot, damage, cost and outcome figures by walking the encounter list afresh on each
 * call, with no cached totals to invalidate. Loot passes through one rule, the effective loot of
 * an encounter, and the hunt's return percentage builds on that and the stored costs. Nothing here
 * takes a lock, so the caller must keep the records from changing meanwhile.
 */
#include "client/hunt/hunt_records.h"

#include <algorithm>

namespace vardant::hunt {

namespace {

template <class Value>
auto sum_over(const EncounterList& encounters, Value value) {
    // The call inside decltype is never evaluated, so an empty list is fine and gives zero. The
    // sum takes the type that `value` returns, which keeps counts integers.
    decltype(value(*encounters.front())) sum{};
    for (const auto& encounter : encounters) sum += value(*encounter);
    return sum;
}

}  // namespace

double MobEncounter::effective_loot_ped() const {
    // Only an empty list falls back to the raw total. Lines of 2.0 and a blacklisted 0.5 give 2.0,
    // and lines that are all excluded give 0.
    if (loot_items.empty()) return loot_total_ped;
    double sum = 0;
    for (const auto& item : loot_items) {
        if (item.counts()) sum += item.value_ped;
    }
    return sum;
}

EncounterToolStats& MobEncounter::tool_entry(std::string_view tool_name) {
    const auto found =
        std::find_if(tool_stats.begin(), tool_stats.end(),
                     [&](const EncounterToolStats& entry) { return entry.tool_name == tool_name; });
    if (found != tool_stats.end()) return *found;
    // Growing the vector can move its entries, so a reference returned earlier must not be used
    // after a new tool is added.
    return tool_stats.emplace_back(EncounterToolStats{std::string(tool_name)});
}

int64_t kill_count(const EncounterList& encounters) {
    return std::count_if(encounters.begin(), encounters.end(),
                         [](const auto& encounter) { return encounter->outcome == "kill"; });
}

int64_t death_count(const EncounterList& encounters) {
    return sum_over(encounters, [](const MobEncounter& e) { return e.death_count; });
}

double total_damage_dealt(const EncounterList& encounters) {
    return sum_over(encounters, [](const MobEncounter& e) { return e.damage_dealt; });
}

double total_damage_taken(const EncounterList& encounters) {
    return sum_over(encounters, [](const MobEncounter& e) { return e.damage_taken; });
}

double total_loot(const EncounterList& encounters) {
    return sum_over(encounters, [](const MobEncounter& e) { return e.effective_loot_ped(); });
}

double total_cost(const EncounterList& encounters) {
    return sum_over(encounters, [](const MobEncounter& e) { return e.cost; });
}

std::vector<EncounterLootItem> all_loot_items(const EncounterList& encounters) {
    std::vector<EncounterLootItem> items;
    for (const auto& encounter : encounters) {
        for (const auto& item : encounter->loot_items) {
            // An encounter with a raw total but no lines adds nothing here, though total_loot
            // still includes it.
            if (item.counts()) items.push_back(item);
        }
    }
    return items;
}

std::optional<double> Hunt::return_pct() const {
    const double cost = total_cost();
    // No cost gives no percentage instead of a division by zero; loot 3 on cost 4 gives 75.
    if (cost <= 0) return std::nullopt;
    return total_loot() / cost * 100;
}

int64_t Hunt::global_count() const {
    return std::count_if(encounters.begin(), encounters.end(), [](const auto& e) { return e->is_global; });
}

int64_t Hunt::hof_count() const {
    return std::count_if(encounters.begin(), encounters.end(), [](const auto& e) { return e->is_hof; });
}

}  // namespace vardant::hunt
