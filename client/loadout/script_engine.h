#pragma once
// Runs downloaded script text in a sandboxed helper process (vardant-js-host):
// bare V8 with no file, process, network or timer access, no WebAssembly, and
// the limits below. A script that loops, recurses or allocates without end
// fails its own request; the next request starts a fresh helper and replays
// the loaded scripts and the resident values, so one bad entry never takes
// the program or the following entries with it.
//
// Threading: an engine serves one request at a time. It is not locked inside;
// its owner (the calculator, the hunt's item-type checker) serialises callers.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::platform {
class HelperChannel;
}

namespace vardant::loadout {

struct ScriptLimits {
    // Starting the helper until its first answer (a busy machine may take a while).
    std::chrono::milliseconds start_time{10000};
    // Compiling and running one script file's top level.
    std::chrono::milliseconds load_time{5000};
    // Each call or eval.
    std::chrono::milliseconds call_time{2000};
    // V8's old generation.
    std::size_t heap_bytes = std::size_t{256} << 20;
    // ArrayBuffer backing stores together; past it the script gets a RangeError.
    std::size_t array_buffer_bytes = std::size_t{64} << 20;
    // The helper's whole data (heap, V8's committed memory, the parser's),
    // so memory a script takes outside V8's heap is bounded too.
    std::size_t data_bytes = std::size_t{1} << 30;
    // How long past a limit the engine waits for the helper before killing it.
    std::chrono::milliseconds grace{1000};
};

struct ScriptEngineOptions {
    // Nothing: "vardant-js-host" beside the executable.
    std::optional<std::filesystem::path> host_program;
    ScriptLimits limits;
};

// The helper could not be started. Its message is the text shown to the user.
class ScriptEngineUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A script file failed to compile or to run its top level; the message is the
// script's error ("SyntaxError: ...", "script time-out after N ms").
class ScriptLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An argument of a call: a JSON value, or a resident value by its name.
struct ScriptArg {
    bool resident = false;
    std::string text;  // JSON text, or the resident name

    static ScriptArg value(const Json& json);
    static ScriptArg resident_value(std::string name) { return {true, std::move(name)}; }
};

// Values kept in the helper across calls, parsed once and deep-frozen, so a
// script writing into its inputs cannot change the next call. An object is
// made of resident values by name (one value may appear under several keys).
struct ResidentSet {
    std::vector<std::pair<std::string, std::string>> values;  // name, JSON text
    struct Object {
        std::string name;
        std::vector<std::pair<std::string, std::string>> members;  // key, resident name
    };
    std::vector<Object> objects;
};

struct ScriptResult {
    // Nothing: the function returned undefined, or the call failed.
    std::optional<Json> value;
    // Empty unless the call failed.
    std::string error;
};

class ScriptEngine {
public:
    // Starts the helper; throws ScriptEngineUnavailable when it cannot.
    explicit ScriptEngine(ScriptEngineOptions options = {});
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Compiles and runs a script text under its file name (the origin of its
    // errors) in the one global scope. Throws ScriptLoadError.
    void load(const std::string& name, const std::string& text);

    // Replaces the resident values; a failure is the error text, empty on success.
    std::string set_resident(ResidentSet set);

    // Calls the global function `fn_name` with the arguments as values (never
    // pasted into source) and answers its result through JSON.
    ScriptResult call(std::string_view fn_name, const std::vector<ScriptArg>& args);
    ScriptResult call(std::string_view fn_name, const std::vector<Json>& args);

    // String(value) of an expression, under the call limits. For tests and the
    // developer tool only: no program path passes text to it.
    ScriptResult eval(std::string_view expression);

    // The helper's process id, or -1 while none runs (tests kill it).
    long long helper_pid() const;

private:
    struct Answer;
    Answer request(const std::string& frame, std::chrono::milliseconds limit);
    void start_helper();
    std::string ensure_helper();
    void drop_helper();

    ScriptEngineOptions options_;
    std::unique_ptr<platform::HelperChannel> channel_;
    std::vector<std::pair<std::string, std::string>> scripts_;
    std::optional<ResidentSet> resident_;
};

// The program looked for when options name none.
std::filesystem::path default_js_host_program();

}  // namespace vardant::loadout
