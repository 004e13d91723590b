#pragma once
// Figures over a session's encounters: by mob, by tool, the loot list with
// market values, and the session economy. Nothing is rounded here; the hunt
// page formats for display. Results keep the order of first appearance.
#include <cstdint>
#include <string>
#include <vector>

#include "client/hunt/hunt_records.h"

namespace vardant::hunt {

struct MobStats {
    std::string mob_name;
    int64_t kills = 0;  // every encounter of the mob, whatever its outcome
    double damage_dealt = 0;
    double damage_taken = 0;
    double heals_received = 0;
    double loot_total = 0;  // raw loot
    int64_t shots_fired = 0;
    int64_t critical_hits = 0;
    int64_t target_avoids = 0;
    double avg_damage_per_kill = 0;
    double avg_loot_per_kill = 0;
    double crit_rate = 0;  // fractions 0..1
    double hit_rate = 0;
};

struct ToolStats {
    std::string tool_name;
    int64_t shots_fired = 0;
    double damage_dealt = 0;
    int64_t critical_hits = 0;
    int64_t encounters_used = 0;
    double avg_damage_per_shot = 0;
    double crit_rate = 0;
};

struct AggregatedLoot {
    std::string item_name;
    int64_t total_quantity = 0;
    double tt_value = 0;
    double mu_value = 0;
    std::string markup_source;  // "custom", "inventory", "market" or "default"
    bool is_custom = false;
};

struct SessionEconomy {
    int64_t total_shots = 0;
    double total_cost = 0;
    double total_loot = 0;
    double profit_loss = 0;
    double return_pct = 0;
    double cost_per_kill = 0;
    double loot_per_kill = 0;
};

// A market value and where it came from.
struct MuValue {
    double value = 0;
    std::string source;
};

// What prices the loot list; the hunt page's markup resolver is one.
class MarkupValuer {
public:
    virtual ~MarkupValuer() = default;
    virtual MuValue compute_mu_value(const std::string& item_name, double tt_value) = 0;
};

std::vector<MobStats> aggregate_by_mob(const HuntSession& session);
std::vector<ToolStats> aggregate_by_tool(const HuntSession& session);

// Lines that count, grouped by exact item name, priced by `valuer` (null:
// market value = TT value, source "default"), highest TT value first; equal
// values keep their order of first appearance.
std::vector<AggregatedLoot> aggregate_loot(const EncounterList& encounters, MarkupValuer* valuer);
std::vector<AggregatedLoot> aggregate_loot_for_hunt(const Hunt& hunt, MarkupValuer* valuer);
std::vector<AggregatedLoot> aggregate_loot_for_session(const HuntSession& session, MarkupValuer* valuer);

// `cost_per_use` in PED.
SessionEconomy session_economy(const HuntSession& session, double cost_per_use = 0);

}  // namespace vardant::hunt
