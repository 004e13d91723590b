#pragma once
// Recognises which weapon fired a shot from its damage alone, by the damage
// intervals of the loadout weapons (their signatures), and keeps shots
// recorded without a tool for 5 seconds so that late tool news can still be
// written onto them. Logs through "ToolInference".
//
// Not locked: only the tracker uses it, under its own lock.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/hunt/hunt_records.h"
#include "client/hunt/hunt_time.h"

namespace vardant {
class Clock;
}

namespace vardant::hunt {

struct ToolInference {
    std::optional<std::string> tool_name;
    double confidence = 0;
    double cost_per_shot = 0;  // PED
};

class ToolInferenceEngine {
public:
    static constexpr std::chrono::seconds BUFFER_WINDOW{5};

    explicit ToolInferenceEngine(const Clock& clock) : clock_(clock) {}

    bool has_signatures() const { return !signatures_.empty(); }
    const std::vector<WeaponSignature>& signatures() const { return signatures_; }

    // Replaces the weapon's earlier signature; the new one goes to the end.
    void load_signature(const std::string& weapon_name, double damage_min, double damage_max,
                        double total_damage, double cost_per_shot, double crit_damage = 1.0);
    // From the loadout calculator's figures (damage_interval_min/max,
    // total_damage, crit_damage, and cost in PEC, loaded as PED). Nothing for
    // an empty name or a non-positive interval minimum.
    template <class LoadoutStats>
    void load_from_loadout_stats(const std::string& weapon_name, const LoadoutStats& stats) {
        if (weapon_name.empty() || stats.damage_interval_min <= 0) return;
        load_signature(weapon_name, stats.damage_interval_min, stats.damage_interval_max, stats.total_damage,
                       stats.cost / 100.0, stats.crit_damage);
    }

    // The best matching signature; nothing without signatures, for damage of
    // 0 or less, or when no interval holds the damage.
    ToolInference infer_tool(double damage, bool is_crit = false) const;
    // The cost per shot of the first signature of exactly that name, else 0.
    double get_cost_per_shot(std::string_view tool_name) const;

    // A new shot record with a random id; not buffered.
    CombatEventDetail create_event(const std::string& encounter_id, HuntTime timestamp,
                                   const std::string& event_type, double amount,
                                   std::optional<std::string> tool_name = std::nullopt,
                                   std::optional<std::string> tool_source = std::nullopt,
                                   double confidence = 0) const;
    // Keeps a shot recorded without a tool, then drops the expired ones.
    void buffer_event(CombatEventDetail event);
    // Gives the unexpired pending shots the tool (confidence 1.0 from "ocr",
    // else 0.8), empties the buffer and returns the changed shots in order.
    std::vector<CombatEventDetail> enrich_buffered(const std::string& tool_name, const std::string& source);
    const std::vector<CombatEventDetail>& pending() const { return pending_; }

    void clear();

private:
    void drop_expired();

    const Clock& clock_;
    std::vector<WeaponSignature> signatures_;
    std::vector<CombatEventDetail> pending_;
};

}  // namespace vardant::hunt
