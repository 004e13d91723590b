#pragma once
// The web site's loadout scripts, loaded from a folder into one sandboxed
// script engine (script_engine.h). The files are outside input: the
// installation (or the updater) supplies them; nothing here fetches them.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/loadout/script_engine.h"

namespace vardant::loadout {

// Loaded in this order into one global scope.
inline constexpr std::array<std::string_view, 3> JS_FILES = {"loadoutCalculations.js", "loadoutEffects.js",
                                                             "loadoutEvaluator.js"};

// The script folder beside the program when the settings name none: package
// folder / "vardant-site/src/lib/utils" ("vardant/src/lib/utils" on Windows,
// where the program file "vardant.exe" leaves that name free; elsewhere the
// program file "vardant" takes it).
std::filesystem::path DEFAULT_JS_PATH();

// The script text with its ES-module syntax removed (imports between the
// files are dropped, since they share one scope; export keywords go). Text
// that is not valid UTF-8 throws std::invalid_argument.
std::string strip_esm(std::string_view source);

// A script file's text without a leading byte-order mark. Throws
// ScriptLoadError("not valid UTF-8") and std::system_error when unreadable.
std::string read_script_file(const std::filesystem::path& path);

class LoadoutJSBridge {
public:
    // Loads JS_FILES from `js_path` (nothing: DEFAULT_JS_PATH()); a missing
    // file is skipped with a warning. Throws ScriptEngineUnavailable when the
    // engine cannot start and ScriptLoadError when a present file fails.
    explicit LoadoutJSBridge(std::optional<std::filesystem::path> js_path, ScriptEngineOptions options = {});

    // The function's result, or nothing ("Error calling" logged on a failure,
    // and its words put in `error` when given; undefined logs nothing).
    std::optional<Json> call(std::string_view fn_name, const std::vector<ScriptArg>& args,
                             std::string* error = nullptr);
    std::optional<Json> call(std::string_view fn_name, const std::vector<Json>& args);
    ScriptResult eval(std::string_view expression);

    ScriptEngine& engine() { return engine_; }
    // The folder the files were looked for in, and those of JS_FILES not there.
    const std::filesystem::path& folder() const { return folder_; }
    const std::vector<std::string>& missing_files() const { return missing_; }

private:
    ScriptEngine engine_;
    std::filesystem::path folder_;
    std::vector<std::string> missing_;
    int loaded_ = 0;
};

}  // namespace vardant::loadout
