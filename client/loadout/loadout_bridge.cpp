/*
 * Finds the site's script files in one folder, strips their module syntax and loads them into the
 * script engine, then passes calls and expressions on to it. The constructor does the loading: a
 * missing file is noted and skipped, while a file that is present but fails ends construction, so
 * a finished bridge has loaded each file it found. The error text of a failed call is logged here
 * and can be handed to the caller.
 */
#include "client/loadout/loadout_bridge.h"

#include <filesystem>

#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "client/core/utf8.h"
#include "client/platform/file_system.h"

namespace vardant::loadout {
namespace {

log::Logger& bridge_log() { return log::get_logger("JSBridge"); }

}  // namespace

std::string read_script_file(const std::filesystem::path& path) {
    std::string text = platform::read_file_bytes(path);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (!is_valid_utf8(text)) throw ScriptLoadError("not valid UTF-8");
    return text;
}

std::filesystem::path DEFAULT_JS_PATH() {
#if defined(_WIN32)
    return AppPaths::get().package_dir / "vardant/src/lib/utils";
#else
    return AppPaths::get().package_dir / "vardant-site/src/lib/utils";
#endif
}

LoadoutJSBridge::LoadoutJSBridge(std::optional<std::filesystem::path> js_path, ScriptEngineOptions options)
    : engine_(std::move(options)), folder_(js_path.value_or(DEFAULT_JS_PATH())) {
    const std::filesystem::path& folder = folder_;
    for (const std::string_view file : JS_FILES) {
        const std::string name(file);
        const auto path = folder / name;
        std::error_code error;
        // The error_code form gives false for a path that cannot be examined, so it counts as
        // missing instead of throwing.
        if (!std::filesystem::is_regular_file(path, error)) {
            bridge_log().warning("{} not found, skipping", path.string());
            missing_.push_back(name);
            continue;
        }
        try {
            engine_.load(name, strip_esm(read_script_file(path)));
        } catch (const ScriptEngineUnavailable&) {
            // Passed on unchanged, so that an engine that cannot start is not reported as a faulty
            // script file.
            throw;
        } catch (const std::exception& failure) {
            bridge_log().error("Error loading {}: {}", name, failure.what());
            throw ScriptLoadError("Error loading " + name + ": " + failure.what());
        }
        ++loaded_;
    }
    bridge_log().info("Loaded {} JS files from {}", loaded_, folder.string());
}

std::optional<Json> LoadoutJSBridge::call(std::string_view fn_name, const std::vector<ScriptArg>& args,
                                          std::string* error) {
    ScriptResult result = engine_.call(fn_name, args);
    if (!result.error.empty()) bridge_log().error("Error calling {}: {}", fn_name, result.error);
    // Moved out only after it has been logged; `error` is overwritten on success too, with an
    // empty text.
    if (error != nullptr) *error = std::move(result.error);
    return std::move(result.value);
}

std::optional<Json> LoadoutJSBridge::call(std::string_view fn_name, const std::vector<Json>& args) {
    std::vector<ScriptArg> values;
    values.reserve(args.size());
    for (const auto& arg : args) values.push_back(ScriptArg::value(arg));
    return call(fn_name, values);
}

ScriptResult LoadoutJSBridge::eval(std::string_view expression) { return engine_.eval(expression); }

}  // namespace vardant::loadout
