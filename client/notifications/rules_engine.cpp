/*
 * Decides whether a global notifies by walking the rules from the highest priority down and
 * stopping at the first that matches. Loading the rules sorts them and prepares lower-cased copies
 * of their name filters, held in a second list with the same indexes. Evaluation tests the cheap
 * filters first and lower-cases the global's own names only when a rule needs them.
 */
#include "client/notifications/rules_engine.h"

#include <algorithm>

#include "client/core/unicode_text.h"

namespace vardant::notifications {
namespace {

struct LowerNames {
    std::string player;
    std::string target;
};

std::optional<std::string> lowered(const std::optional<std::string>& text) {
    return text ? std::optional(lower_text(*text)) : std::nullopt;
}

// An absent filter accepts any text; a present one matches as a substring.
bool contains(const std::string& text, const std::optional<std::string>& part) {
    return !part || text.find(*part) != std::string::npos;
}

// Every filter but the names, which the callers test on lower-cased text.
bool other_filters_hold(const GlobalNotificationRule& rule, const GlobalFacts& global) {
    // The minimum is inclusive: a value equal to it passes.
    if (rule.min_value && global.value < *rule.min_value) return false;
    // A list that is present but empty rejects every global, unlike an absent one.
    if (rule.global_types) {
        const auto& types = *rule.global_types;
        const auto listed = [&](std::string_view alias) {
            return std::find(types.begin(), types.end(), alias) != types.end();
        };
        // "hof" and "ath" act as extra types: a list holding just "hof" admits a "kill" global
        // that is a HoF.
        if (!listed(global.global_type) && !(global.is_hof && listed("hof")) &&
            !(global.is_ath && listed("ath"))) {
            return false;
        }
    }
    // Unset and false mean the same here: no restriction.
    if (rule.require_hof.value_or(false) && !global.is_hof) return false;
    if (rule.require_ath.value_or(false) && !global.is_ath) return false;
    return true;
}

}  // namespace

GlobalFacts GlobalFacts::of(const chat::GlobalEvent& event) {
    return {std::string(chat::value_of(event.global_type)),
            event.player_name,
            event.target_name,
            event.value,
            event.value_unit,
            event.is_hof,
            event.is_ath};
}

RulesEngine::RulesEngine(std::vector<GlobalNotificationRule> rules) { update_rules(std::move(rules)); }

void RulesEngine::update_rules(std::vector<GlobalNotificationRule> rules) {
    std::stable_sort(rules.begin(), rules.end(),
                     [](const auto& a, const auto& b) { return a.priority > b.priority; });
    rules_ = std::move(rules);
    // Rebuilt after the sort, since evaluate() pairs rule i with filter i.
    lower_filters_.clear();
    for (const auto& rule : rules_) {
        lower_filters_.push_back(
            {lowered(rule.player_name), lowered(rule.mob_name), lowered(rule.item_name)});
    }
}

std::pair<bool, std::optional<GlobalNotificationRule>> RulesEngine::evaluate(
    const GlobalFacts& global) const {
    std::optional<LowerNames> names;  // lower-cased at the first rule that asks
    for (size_t i = 0; i < rules_.size(); ++i) {
        const auto& rule = rules_[i];
        if (!rule.enabled || !other_filters_hold(rule, global)) continue;
        const auto& filters = lower_filters_[i];
        if (filters.player_name || filters.mob_name || filters.item_name) {
            if (!names) names = LowerNames{lower_text(global.player_name), lower_text(global.target_name)};
            // Mob and item filters both test the target.
            if (!contains(names->player, filters.player_name) || !contains(names->target, filters.mob_name) ||
                !contains(names->target, filters.item_name)) {
                continue;
            }
        }
        // A matching rule with another action also ends the search, so it can silence a global
        // that a lower rule would announce. The rule is returned as a copy and stays valid after
        // update_rules().
        return {rule.action == "notify", rule};
    }
    return {false, std::nullopt};
}

}  // namespace vardant::notifications
