#pragma once
// Whether an item's markup is a percentage of its TT value or an amount added
// to it, as the installation's item-type script says. The script runs in its
// own sandboxed script engine (a vardant-js-host child of this checker), and
// names reach it as call arguments, never as script text.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "client/loadout/script_engine.h"

namespace vardant::hunt {

class ItemTypeChecker {
public:
    // Starts the engine and loads the script with its module syntax removed.
    // Throws loadout::ScriptEngineUnavailable, loadout::ScriptLoadError, or
    // std::exception when the file cannot be read.
    ItemTypeChecker(const std::filesystem::path& script, loadout::ScriptEngineOptions options = {});

    // The script's isPercentMarkupType; nothing when the call failed or did not
    // answer a boolean. Answers are kept per argument triple (a failure is
    // asked again): they depend on nothing else, and a round trip per item and
    // rebuild would land on the GUI thread.
    std::optional<bool> is_percent(const std::string& type, const std::string& name,
                                   const std::string& sub_type);

private:
    std::mutex mutex_;
    loadout::ScriptEngine engine_;
    std::map<std::tuple<std::string, std::string, std::string>, std::optional<bool>, std::less<>> memo_;
};

}  // namespace vardant::hunt
