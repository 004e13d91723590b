#pragma once
// Loadout statistics from the site's scripts. Build a calculator on any
// thread and use it from any other: its mutex makes callers wait, one
// evaluation at a time. Destroy it only when no evaluation runs on it
// (workers hold it by shared_ptr).
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/core/json.h"
#include "client/loadout/loadout_bridge.h"
#include "client/loadout/loadout_stats.h"

namespace vardant::loadout {

// The reference-data lists by the data client's names ("weapons",
// "amplifiers", "scopes_sights", ..., "effects"). A missing, null or
// non-array entry counts as an empty list; other keys are ignored. The same
// pointers in the next call mean the same set: it stays resident in the
// script engine and is not sent again.
using LoadoutEntities = std::map<std::string, std::shared_ptr<const Json>, std::less<>>;

// The lists as the scripts' resident values: each list under its own key
// ("[]" for a missing one) and "context", the 14 keys the scripts read, made
// of them (scopes and sights are one list, matrices the amplifiers).
ResidentSet loadout_resident_set(const LoadoutEntities& entities);

// An evaluation and, when it failed, why (empty when the scripts answered).
struct LoadoutEvaluation {
    LoadoutStats stats;
    std::string failure;
};

class LoadoutEvaluator {
public:
    virtual ~LoadoutEvaluator() = default;
    // Never throws: every failure gives a default LoadoutStats.
    virtual LoadoutStats evaluate(const Json& loadout, const LoadoutEntities& entities) = 0;
    // The same with the reason of a failure; an evaluator that cannot tell
    // one reports none.
    virtual LoadoutEvaluation evaluate_reporting(const Json& loadout, const LoadoutEntities& entities) {
        return {evaluate(loadout, entities), {}};
    }
};

// A script file is missing from the script folder, so evaluations would give
// only default statistics. The message says which and where, for the window.
class ScriptsMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadoutCalculator : public LoadoutEvaluator {
public:
    // Throws what LoadoutJSBridge throws.
    explicit LoadoutCalculator(std::optional<std::filesystem::path> js_path,
                               ScriptEngineOptions options = {});
    ~LoadoutCalculator() override;

    LoadoutStats evaluate(const Json& loadout, const LoadoutEntities& entities) override;
    LoadoutEvaluation evaluate_reporting(const Json& loadout, const LoadoutEntities& entities) override;

    // The helper's process id (tests).
    long long helper_pid();
    const LoadoutJSBridge& bridge() const { return bridge_; }

private:
    bool same_set(const LoadoutEntities& entities) const;

    mutable std::mutex mutex_;
    LoadoutJSBridge bridge_;
    // The set resident in the engine; held so no address is reused.
    std::optional<LoadoutEntities> resident_;
    // Its effects list as JSON, the catalogue of every evaluation's options.
    std::string effects_text_;
};

// The calculator the program evaluates with: over the scripts in `js_path`
// (nothing: DEFAULT_JS_PATH()). Throws ScriptsMissing when any of JS_FILES is
// not there, and what LoadoutCalculator throws.
std::unique_ptr<LoadoutCalculator> make_loadout_calculator(std::optional<std::filesystem::path> js_path,
                                                           ScriptEngineOptions options = {});

}  // namespace vardant::loadout
