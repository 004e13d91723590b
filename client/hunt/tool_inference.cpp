/*
 * Matches a shot's damage against the loaded weapon intervals and names the weapon whose interval
 * is narrowest relative to its total damage. Shots whose tool is unknown wait in a pending list;
 * when a tool becomes known, the unexpired ones receive it and are handed back to the caller.
 * Expiry runs on each buffering and each enrichment, so no timer is needed, but pending() may show
 * expired shots in between.
 */
#include "client/hunt/tool_inference.h"

#include <algorithm>

#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/uuid.h"

namespace vardant::hunt {

namespace {

log::Logger& tool_inference_log() { return log::get_logger("ToolInference"); }

// 0.95 for a point interval; otherwise narrower intervals, relative to the
// weapon's total damage, are surer. A total of 0 or less cannot say how
// narrow the interval is, so it counts as the widest.
double confidence_of(double width, double total_damage) {
    // Example: a width of 10 with a total of 40 gives a ratio of 0.25 and a confidence of 0.7 +
    // 0.25 * 0.75 = 0.8875. A width equal to the total gives 0.7, and a wider one falls below
    // that.
    if (width == 0) return 0.95;
    const double ratio = total_damage > 0 ? width / total_damage : 1.0;
    return std::min(0.95, 0.7 + 0.25 * (1 - ratio));
}

}  // namespace

void ToolInferenceEngine::load_signature(const std::string& weapon_name, double damage_min, double damage_max,
                                         double total_damage, double cost_per_shot, double crit_damage) {
    // Erasing before appending keeps one signature per name, but moves a reloaded weapon behind
    // the others, which matters for ties in infer_tool().
    std::erase_if(signatures_, [&](const WeaponSignature& s) { return s.weapon_name == weapon_name; });
    signatures_.push_back({weapon_name, damage_min, damage_max, total_damage, cost_per_shot, crit_damage});
    tool_inference_log().info("Loaded signature: {} ({} - {} dmg, crit_dmg={}, {} cost/shot)", weapon_name,
                              format_fixed(damage_min, 1), format_fixed(damage_max, 1),
                              format_fixed(crit_damage, 2), format_fixed(cost_per_shot, 4));
}

ToolInference ToolInferenceEngine::infer_tool(double damage, bool is_crit) const {
    ToolInference best;
    if (signatures_.empty() || damage <= 0) return best;
    const WeaponSignature* winner = nullptr;
    for (const auto& s : signatures_) {
        // A crit shifts both ends up by the maximum damage times the crit factor: 10 to 20 with a
        // factor of 1.0 becomes 30 to 40. The width, and so the confidence, is the same as for a
        // normal hit.
        const double low = is_crit ? s.damage_min + s.damage_max * s.crit_damage : s.damage_min;
        const double high = is_crit ? s.damage_max + s.damage_max * s.crit_damage : s.damage_max;
        if (damage < low || damage > high) continue;
        const double confidence = confidence_of(high - low, s.total_damage);
        // The strict comparison lets the earlier signature win a tie. The winner test accepts a
        // first match whose confidence is not above 0, as when the width is four times the total:
        // 0.7 - 0.75 = -0.05.
        if (!winner || confidence > best.confidence) {
            winner = &s;
            best.confidence = confidence;
        }
    }
    if (!winner) return ToolInference{};
    best.tool_name = winner->weapon_name;
    best.cost_per_shot = winner->cost_per_shot;
    return best;
}

double ToolInferenceEngine::get_cost_per_shot(std::string_view tool_name) const {
    const auto found = std::find_if(signatures_.begin(), signatures_.end(),
                                    [&](const WeaponSignature& s) { return s.weapon_name == tool_name; });
    return found == signatures_.end() ? 0.0 : found->cost_per_shot;
}

CombatEventDetail ToolInferenceEngine::create_event(const std::string& encounter_id, HuntTime timestamp,
                                                    const std::string& event_type, double amount,
                                                    std::optional<std::string> tool_name,
                                                    std::optional<std::string> tool_source,
                                                    double confidence) const {
    return CombatEventDetail{random_uuid(),        encounter_id,           timestamp, event_type, amount,
                             std::move(tool_name), std::move(tool_source), confidence};
}

void ToolInferenceEngine::buffer_event(CombatEventDetail event) {
    pending_.push_back(std::move(event));
    drop_expired();
}

void ToolInferenceEngine::drop_expired() {
    const HuntTime oldest_kept = hunt_now(clock_) - BUFFER_WINDOW;
    // A shot exactly 5 seconds old is already dropped. The whole list is searched, so the shots
    // need not be in time order.
    std::erase_if(pending_, [&](const CombatEventDetail& e) { return e.timestamp <= oldest_kept; });
}

std::vector<CombatEventDetail> ToolInferenceEngine::enrich_buffered(const std::string& tool_name,
                                                                    const std::string& source) {
    drop_expired();
    std::vector<CombatEventDetail> changed;
    for (auto& event : pending_) {
        // A shot that already has a tool keeps it; it is not returned, and leaves the buffer with
        // the rest below.
        if (event.tool_name) continue;
        event.tool_name = tool_name;
        event.tool_source = source;
        event.inferred_confidence = source == "ocr" ? 1.0 : 0.8;
        changed.push_back(std::move(event));
    }
    pending_.clear();
    if (!changed.empty())
        tool_inference_log().info("Retroactively enriched {} events with tool: {}", changed.size(),
                                  tool_name);
    return changed;
}

void ToolInferenceEngine::clear() {
    signatures_.clear();
    pending_.clear();
}

}  // namespace vardant::hunt
