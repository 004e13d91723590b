/*
 * Evaluates a loadout by calling the site's scripts with entity lists that are kept inside the
 * script engine. The lists are sent again only when one of their pointers has changed; otherwise
 * an evaluation sends just the loadout and the options, which hold the effects catalog and its
 * caps. Failures while evaluating come back as text beside empty statistics instead of being
 * thrown. One mutex keeps the resident lists and the calls that rely on them together.
 */
#include "client/loadout/loadout_calculator.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

#include "client/core/logger.h"

namespace vardant::loadout {
namespace {

// The entity lists the scripts read, by the data client's names.
constexpr std::array<const char*, 13> ENTITY_KEYS = {
    "weapons",    "amplifiers", "scopes_sights", "absorbers",  "implants",      "armors", "armor_platings",
    "armor_sets", "clothing",   "pets",          "stimulants", "medical_tools", "effects"};

// The scripts' context: key, and the entity list it is made of.
constexpr std::array<std::pair<const char*, const char*>, 14> CONTEXT_KEYS = {{
    {"weapons", "weapons"},
    {"amplifiers", "amplifiers"},
    {"scopes", "scopes_sights"},
    {"sights", "scopes_sights"},
    {"absorbers", "absorbers"},
    {"matrices", "amplifiers"},
    {"implants", "implants"},
    {"armors", "armors"},
    {"armorPlatings", "armor_platings"},
    {"armorSets", "armor_sets"},
    {"clothing", "clothing"},
    {"pets", "pets"},
    {"stimulants", "stimulants"},
    {"medicalTools", "medical_tools"},
}};

constexpr const char* CONTEXT = "context";

// A missing, null or non-array entry gives nullptr, which loadout_resident_set() sends as "[]", so
// the scripts find each list present.
const Json* list_of(const LoadoutEntities& entities, std::string_view key) {
    const auto it = entities.find(key);
    if (it == entities.end() || !it->second || !it->second->is_array()) return nullptr;
    return it->second.get();
}

std::shared_ptr<const Json> pointer_of(const LoadoutEntities& entities, std::string_view key) {
    const auto it = entities.find(key);
    return it == entities.end() ? nullptr : it->second;
}

}  // namespace

ResidentSet loadout_resident_set(const LoadoutEntities& entities) {
    ResidentSet set;
    for (const char* key : ENTITY_KEYS) {
        const Json* list = list_of(entities, key);
        set.values.emplace_back(key, list ? write_json(*list) : std::string("[]"));
    }
    ResidentSet::Object context{CONTEXT, {}};
    // The members name resident lists instead of repeating them: the 14 keys share 12 lists, as
    // "scopes" and "sights" are one list and so are "amplifiers" and "matrices".
    for (const auto& [key, list] : CONTEXT_KEYS) context.members.emplace_back(key, list);
    set.objects.push_back(std::move(context));
    return set;
}

LoadoutCalculator::LoadoutCalculator(std::optional<std::filesystem::path> js_path,
                                     ScriptEngineOptions options)
    : bridge_(std::move(js_path), std::move(options)) {}

LoadoutCalculator::~LoadoutCalculator() = default;

// Stricter than the constructor, which accepts missing files: here they become one exception that
// names the folder and the absent files, joined by commas.
std::unique_ptr<LoadoutCalculator> make_loadout_calculator(std::optional<std::filesystem::path> js_path,
                                                           ScriptEngineOptions options) {
    auto calculator = std::make_unique<LoadoutCalculator>(std::move(js_path), std::move(options));
    const LoadoutJSBridge& bridge = calculator->bridge();
    if (bridge.missing_files().empty()) return calculator;
    std::string files;
    for (const std::string& file : bridge.missing_files()) files += (files.empty() ? "" : ", ") + file;
    throw ScriptsMissing("Loadout scripts not found in " + bridge.folder().string() + " (" + files +
                         "). Name their folder under Settings \u203a Advanced \u203a JS utils path.");
}

long long LoadoutCalculator::helper_pid() {
    // Waits for a running evaluation, which holds this lock to the end of its script calls.
    std::lock_guard lock(mutex_);
    return bridge_.engine().helper_pid();
}

LoadoutStats LoadoutCalculator::evaluate(const Json& loadout, const LoadoutEntities& entities) {
    return evaluate_reporting(loadout, entities).stats;
}

LoadoutEvaluation LoadoutCalculator::evaluate_reporting(const Json& loadout,
                                                        const LoadoutEntities& entities) {
    auto& calc_log = log::get_logger("LoadoutCalc");
    const auto empty_result = [&calc_log](std::string failure) {
        calc_log.warning("evaluateLoadout returned empty result");
        return LoadoutEvaluation{{}, std::move(failure)};
    };
    try {
        // Held across the comparison, the sending and both script calls, so no other evaluation
        // can swap the lists in between.
        std::lock_guard lock(mutex_);
        if (!same_set(entities)) {
            ResidentSet set = loadout_resident_set(entities);
            // Forgotten before sending: if that fails, the next evaluation finds no match and
            // sends the lists again.
            resident_.reset();
            effects_text_ = set.values.back().second;  // "effects" is the last list
            if (std::string error = bridge_.engine().set_resident(std::move(set)); !error.empty()) {
                log::get_logger("JSBridge").error("Error calling evaluateLoadout: {}", error);
                return empty_result(std::move(error));
            }
            // Holding the pointers keeps these lists alive, so a new list cannot get the address
            // of a freed one and pass for it in same_set().
            LoadoutEntities held;
            for (const char* key : ENTITY_KEYS) held.emplace(key, pointer_of(entities, key));
            resident_ = std::move(held);
        }

        const Json* effects = list_of(entities, "effects");
        std::string caps = "{}";
        if (effects && !effects->empty()) {
            // If this call gives no result, caps stays "{}" and the evaluation goes on.
            const auto built = bridge_.call("buildEffectCaps", {ScriptArg::resident_value("effects")});
            if (built) caps = write_json(*built);
        }
        // The stored effects text is put in as it is, not written anew. With no effects this gives
        // {"effectsCatalog":[],"effectCaps":{}}.
        ScriptArg options{false, R"({"effectsCatalog":)" + effects_text_ + R"(,"effectCaps":)" + caps + "}"};
        std::string error;
        const auto result = bridge_.call(
            "evaluateLoadout",
            {ScriptArg::value(loadout), ScriptArg::resident_value(CONTEXT), std::move(options)}, &error);
        auto stats = loadout_stats_from_result(result.value_or(Json()));
        if (!stats) return empty_result(error.empty() ? "the scripts gave no statistics" : std::move(error));
        return {std::move(*stats), {}};
    } catch (const std::exception& failure) {
        calc_log.error("Loadout evaluation failed: {}", failure.what());
        return {{}, failure.what()};
    } catch (...) {
        calc_log.error("Loadout evaluation failed");
    }
    return {{}, "unknown failure"};
}

// Compares pointers, not contents: a changed list is noticed only when it comes under a new
// pointer.
bool LoadoutCalculator::same_set(const LoadoutEntities& entities) const {
    if (!resident_) return false;
    for (const char* key : ENTITY_KEYS) {
        if (pointer_of(*resident_, key) != pointer_of(entities, key)) return false;
    }
    return true;
}

}  // namespace vardant::loadout
