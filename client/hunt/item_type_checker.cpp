/*
 * Answers whether an item type uses percent markup by calling a function of a loaded script and
 * remembering each boolean answer.
 */
#include "client/hunt/item_type_checker.h"

#include <utility>
#include <vector>

#include "client/loadout/loadout_bridge.h"

namespace vardant::hunt {

ItemTypeChecker::ItemTypeChecker(const std::filesystem::path& script, loadout::ScriptEngineOptions options)
    : engine_(std::move(options)) {
    engine_.load("itemTypes.js", loadout::strip_esm(loadout::read_script_file(script)));
}

std::optional<bool> ItemTypeChecker::is_percent(const std::string& type, const std::string& name,
                                                const std::string& sub_type) {
    // Held across the engine call too, so callers take turns and a second one with the same
    // arguments finds the first one's answer.
    std::lock_guard lock(mutex_);
    auto key = std::make_tuple(type, name, sub_type);
    if (const auto known = memo_.find(key); known != memo_.end()) return known->second;
    std::vector<Json> args{Json(type), Json(name)};
    // An empty sub-type is left out, so the script gets two arguments.
    if (!sub_type.empty()) args.emplace_back(sub_type);
    const auto result = engine_.call("isPercentMarkupType", args);
    std::optional<bool> answer;
    if (result.value && result.value->is_boolean()) answer = result.value->get<bool>();
    if (answer) memo_.emplace(std::move(key), answer);
    return answer;
}

}  // namespace vardant::hunt
