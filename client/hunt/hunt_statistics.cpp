/*
 * Turns a session's encounters into figures by mob, by tool and by loot item, and into one economy
 * summary. The groupings work in two passes: the first adds sums into one entry per name, the
 * second derives averages, rates or market values from the finished sums. The session is only
 * read, and each call builds its result anew. Divisions by a zero count or cost give 0, so no
 * result holds a NaN from an empty session.
 */
#include "client/hunt/hunt_statistics.h"

#include <algorithm>

namespace vardant::hunt {

namespace {

// The entry of `name` in a list kept in order of first appearance.
template <class Stats>
Stats& entry_of(std::vector<Stats>& list, const std::string& name, std::string Stats::*key) {
    // A linear search by exact, case-sensitive name. The member pointer `key` picks the name
    // field, so one helper serves all three result types.
    const auto found = std::find_if(list.begin(), list.end(), [&](const Stats& s) { return s.*key == name; });
    if (found != list.end()) return *found;
    // This may reallocate the list, so callers use the returned reference only until their next
    // call. The other fields start from their defaults, ready for adding.
    Stats& added = list.emplace_back();
    added.*key = name;
    return added;
}

double ratio(double part, double whole) { return whole > 0 ? part / whole : 0.0; }

}  // namespace

std::vector<MobStats> aggregate_by_mob(const HuntSession& session) {
    std::vector<MobStats> result;
    for (const auto& encounter : session.encounters) {
        MobStats& stats = entry_of(result, encounter->mob_name, &MobStats::mob_name);
        stats.kills += 1;
        stats.damage_dealt += encounter->damage_dealt;
        stats.damage_taken += encounter->damage_taken;
        stats.heals_received += encounter->heals_received;
        // The raw total, so blacklisted and refined lines count here, unlike in the loot list and
        // the economy.
        stats.loot_total += encounter->loot_total_ped;
        stats.shots_fired += encounter->shots_fired;
        stats.critical_hits += encounter->critical_hits;
        stats.target_avoids += encounter->target_avoids;
    }
    // Rates must wait until all encounters are added: dividing the sums weights each encounter by
    // its shots, which averaging the encounters' own rates would not.
    for (auto& stats : result) {
        const auto kills = static_cast<double>(stats.kills);
        const auto shots = static_cast<double>(stats.shots_fired);
        stats.avg_damage_per_kill = ratio(stats.damage_dealt, kills);
        stats.avg_loot_per_kill = ratio(stats.loot_total, kills);
        stats.crit_rate = ratio(static_cast<double>(stats.critical_hits), shots);
        // Avoided attacks are added to the shots to form the attempts: 90 shots and 10 avoids give
        // 0.9.
        stats.hit_rate =
            stats.shots_fired > 0 ? shots / (shots + static_cast<double>(stats.target_avoids)) : 0.0;
    }
    return result;
}

std::vector<ToolStats> aggregate_by_tool(const HuntSession& session) {
    std::vector<ToolStats> result;
    for (const auto& encounter : session.encounters) {
        for (const auto& tool : encounter->tool_stats) {
            ToolStats& stats = entry_of(result, tool.tool_name, &ToolStats::tool_name);
            stats.shots_fired += tool.shots_fired;
            stats.damage_dealt += tool.damage_dealt;
            stats.critical_hits += tool.critical_hits;
            // Counts encounters, not shots, as long as an encounter holds one entry per tool,
            // which tool_entry keeps to.
            stats.encounters_used += 1;
        }
    }
    for (auto& stats : result) {
        const auto shots = static_cast<double>(stats.shots_fired);
        stats.avg_damage_per_shot = ratio(stats.damage_dealt, shots);
        stats.crit_rate = ratio(static_cast<double>(stats.critical_hits), shots);
    }
    return result;
}

std::vector<AggregatedLoot> aggregate_loot(const EncounterList& encounters, MarkupValuer* valuer) {
    std::vector<AggregatedLoot> result;
    for (const auto& encounter : encounters) {
        for (const auto& item : encounter->loot_items) {
            if (!item.counts()) continue;
            AggregatedLoot& group = entry_of(result, item.item_name, &AggregatedLoot::item_name);
            group.total_quantity += item.quantity;
            group.tt_value += item.value_ped;
        }
    }
    // Each item is priced once, on its summed TT value, so the valuer sees the whole group and not
    // single lines.
    for (auto& group : result) {
        MuValue mu = valuer ? valuer->compute_mu_value(group.item_name, group.tt_value)
                            : MuValue{group.tt_value, "default"};
        group.mu_value = mu.value;
        // The source is compared before the next line moves the string away.
        group.is_custom = mu.source == "custom";
        group.markup_source = std::move(mu.source);
    }
    std::stable_sort(result.begin(), result.end(), [](const AggregatedLoot& a, const AggregatedLoot& b) {
        return a.tt_value > b.tt_value;
    });
    return result;
}

std::vector<AggregatedLoot> aggregate_loot_for_hunt(const Hunt& hunt, MarkupValuer* valuer) {
    return aggregate_loot(hunt.encounters, valuer);
}

std::vector<AggregatedLoot> aggregate_loot_for_session(const HuntSession& session, MarkupValuer* valuer) {
    return aggregate_loot(session.encounters, valuer);
}

SessionEconomy session_economy(const HuntSession& session, double cost_per_use) {
    SessionEconomy economy;
    for (const auto& encounter : session.encounters) economy.total_shots += encounter->shots_fired;
    // Cost comes from the shots and the given price, not from the encounters' stored costs, so it
    // can differ from the session's total_cost(). With the default price of 0 the profit equals
    // the loot and the return is 0. For 200 shots at 0.05 the cost is 10; loot of 9 then gives a
    // profit of -1 and a return of 90.
    economy.total_cost = static_cast<double>(economy.total_shots) * cost_per_use;
    economy.total_loot = session.total_loot();
    economy.profit_loss = economy.total_loot - economy.total_cost;
    economy.return_pct = economy.total_cost > 0 ? economy.total_loot / economy.total_cost * 100 : 0.0;
    // Only encounters with the outcome "kill" divide here, while the cost and loot cover all of
    // them, so timeouts and deaths raise the cost per kill.
    const auto kills = static_cast<double>(session.kill_count());
    economy.cost_per_kill = ratio(economy.total_cost, kills);
    economy.loot_per_kill = ratio(economy.total_loot, kills);
    return economy;
}

}  // namespace vardant::hunt
