/*
 * Drives a separate helper process that runs script text, exchanging one request frame for one
 * answer frame at a time. Loading, setting resident values, calling and evaluating first make sure
 * a helper is running, then go through request(), which applies the deadline and turns failures
 * into an Answer. An empty channel_ means that no helper runs: a time-out, a lost helper or a
 * fatal answer empties it, and the next operation starts another and replays scripts_ and
 * resident_ into it. Those two members therefore hold only what a new helper should be given
 * again. Once construction has succeeded, a helper that cannot be restarted is reported as error
 * text or ScriptLoadError, not as ScriptEngineUnavailable.
 */
#include "client/loadout/script_engine.h"

#include <nlohmann/json.hpp>

#include <filesystem>

#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "client/core/utf8.h"
#include "client/loadout/script_protocol.h"
#include "client/platform/helper_channel.h"

namespace vardant::loadout {
namespace {

// An answer frame larger than this is a broken helper, not a result: the
// helper refuses larger texts itself.
constexpr std::size_t MAX_ANSWER = protocol::MAX_ANSWER_TEXT + 64;
// How long a closed helper gets to end by itself before it is killed.
constexpr std::chrono::milliseconds CLOSE_WAIT{100};

std::string unavailable_text(const std::string& reason) {
    return "The embedded JavaScript engine is required for the loadout calculator: vardant-js-host could not "
           "be "
           "started (" +
           reason + "). Reinstall Vardant; to build it, install libnode-dev (scripts/setup-debian.sh).";
}

// Reads the channel, so it has to be called before drop_helper() resets it.
std::string ended_text(platform::HelperChannel& channel) {
    const std::string line = channel.last_stderr_line();
    // Memory that ran out outside V8's heap ends the helper from V8's
    // out-of-memory handler or from an allocation that failed.
    if (line.starts_with(protocol::V8_OOM_REPORT) || line.ends_with(protocol::OUT_OF_MEMORY))
        return protocol::OUT_OF_MEMORY;
    // The line was written by another process and ends up in error messages, so its control
    // characters are escaped first.
    return "script engine ended unexpectedly (" + log::escape_control_characters(line) + ")";
}

}  // namespace

struct ScriptEngine::Answer {
    // Starting as an error lets request() fill in only the text on its failure paths.
    char kind = protocol::ANSWER_ERROR;
    std::string text;

    // An undefined result is not a failure; callers test for it separately.
    bool failed() const { return kind == protocol::ANSWER_ERROR || kind == protocol::ANSWER_FATAL; }
};

ScriptArg ScriptArg::value(const Json& json) { return {false, write_json(json)}; }

std::filesystem::path default_js_host_program() { return AppPaths::get().package_dir / "vardant-js-host"; }

ScriptEngine::ScriptEngine(ScriptEngineOptions options) : options_(std::move(options)) {
    start_helper();
    // A helper that starts but cannot run (a missing libnode ends it in the
    // loader) is unavailable too: ask it once before anyone relies on it.
    const Answer answer =
        request(protocol::encode(protocol::EVAL,
                                 {protocol::milliseconds_field(options_.limits.start_time.count()), "0"}),
                options_.limits.start_time);
    // The destructor does not run when a constructor throws, so the helper is ended here.
    // request() may already have dropped it, which drop_helper() accepts.
    if (answer.failed()) {
        drop_helper();
        throw ScriptEngineUnavailable(unavailable_text(answer.text));
    }
}

// Defined here because the header only forward-declares HelperChannel, and unique_ptr needs the
// complete type to delete it.
ScriptEngine::~ScriptEngine() = default;

void ScriptEngine::start_helper() {
    const auto program = options_.host_program.value_or(default_js_host_program());
    // With an error_code the check does not throw: a path that cannot be examined counts as not
    // found.
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error))
        throw ScriptEngineUnavailable(unavailable_text(program.string() + " not found"));
    try {
        // The memory limits are fixed for the helper's lifetime by its command line, while time
        // limits travel in each request frame.
        channel_ = platform::HelperChannel::start(
            {program.string(), "--heap-bytes", std::to_string(options_.limits.heap_bytes),
             "--array-buffer-bytes", std::to_string(options_.limits.array_buffer_bytes), "--data-bytes",
             std::to_string(options_.limits.data_bytes)});
    } catch (const std::exception& failure) {
        throw ScriptEngineUnavailable(unavailable_text(failure.what()));
    }
}

// Leaves scripts_ and resident_ alone, since the next helper is rebuilt from them.
void ScriptEngine::drop_helper() {
    if (channel_) channel_->kill_and_reap();
    channel_.reset();
}

// A fresh helper gets back what the last one had: the scripts as loaded (not
// read again) and the resident values. Empty on success, else the error.
std::string ScriptEngine::ensure_helper() {
    // A helper that died since its last answer is not noticed here. The next request() fails on it
    // and drops it, and the operation after that gets a new one.
    if (channel_) return {};
    try {
        start_helper();
    } catch (const ScriptEngineUnavailable& failure) {
        return failure.what();
    }
    // Replayed in load order, because the scripts share one global scope and a later one may use
    // what an earlier one defined. This uses request() and not load(), which would append to
    // scripts_ during the loop.
    for (const auto& [name, text] : scripts_) {
        const Answer answer = request(
            protocol::encode(protocol::LOAD,
                             {protocol::milliseconds_field(options_.limits.load_time.count()), name, text}),
            options_.limits.load_time);
        if (answer.failed()) return "Error loading " + name + ": " + answer.text;
    }
    // channel_ is set by now, so set_resident() takes its sending path and does not recurse back
    // into this function.
    if (resident_) {
        ResidentSet set = *resident_;
        if (auto error = set_resident(std::move(set)); !error.empty()) return error;
    }
    return {};
}

// Afterwards channel_ either holds a helper that gave a well-formed, non-fatal answer or is empty;
// after anything else the stream is not reused.
ScriptEngine::Answer ScriptEngine::request(const std::string& frame, std::chrono::milliseconds limit) {
    if (!channel_) return {protocol::ANSWER_ERROR, "script engine not running"};
    // One deadline covers both sending and receiving. With the default call limit, 2000 ms plus
    // 1000 ms of grace gives 3000 ms, while the time-out text still names 2000 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit + options_.limits.grace;
    std::string error;
    if (!channel_->send(frame, deadline, error)) {
        Answer failed{protocol::ANSWER_ERROR, ended_text(*channel_)};
        drop_helper();
        return failed;
    }
    const platform::HelperFrame received = channel_->receive(deadline, MAX_ANSWER);
    Answer answer;
    switch (received.status) {
        case platform::HelperFrame::Status::frame: {
            const auto decoded = protocol::decode(received.payload);
            if (!decoded || decoded->fields.size() != 1) {
                answer.text = "script engine failed (malformed answer)";
                break;
            }
            answer = {decoded->kind, std::string(decoded->fields[0])};
            if (answer.kind == protocol::ANSWER_FATAL) {
                // The helper ends after such an answer; give it the moment to.
                channel_->close_and_reap(CLOSE_WAIT);
                channel_.reset();
            }
            return answer;
        }
        case platform::HelperFrame::Status::timeout:
            answer.text = "script time-out after " + std::to_string(limit.count()) + " ms";
            break;
        case platform::HelperFrame::Status::eof:
            answer.text = ended_text(*channel_);
            break;
        case platform::HelperFrame::Status::error:
            answer.text = "script engine failed (" + received.error + ")";
            break;
    }
    drop_helper();
    return answer;
}

void ScriptEngine::load(const std::string& name, const std::string& text) {
    if (!is_valid_utf8(text)) throw ScriptLoadError("not valid UTF-8");
    if (const auto error = ensure_helper(); !error.empty()) throw ScriptLoadError(error);
    const Answer answer = request(
        protocol::encode(protocol::LOAD,
                         {protocol::milliseconds_field(options_.limits.load_time.count()), name, text}),
        options_.limits.load_time);
    if (answer.failed()) throw ScriptLoadError(answer.text);
    // Recorded only after the helper accepted it, so a failing script is never replayed. Names are
    // not compared: loading one name twice replays both texts.
    scripts_.emplace_back(name, text);
}

std::string ScriptEngine::set_resident(ResidentSet set) {
    if (!channel_) {
        // A new helper replays the set itself.
        resident_ = std::move(set);
        const std::string error = ensure_helper();
        // Any failure forgets the new set, even one from starting the helper or replaying a
        // script, so later operations do not stumble over it again. The previous set is already
        // overwritten.
        if (!error.empty()) resident_.reset();
        return error;
    }
    // fields holds views, so the encoded member lists need an owner that lives until the frame is
    // encoded.
    std::vector<std::string> objects;
    std::vector<std::string_view> fields;
    const std::string limit = protocol::milliseconds_field(options_.limits.load_time.count());
    fields.push_back(limit);
    static const std::string value_kind(1, protocol::RESIDENT_VALUE);
    static const std::string object_kind(1, protocol::RESIDENT_OBJECT);
    for (const auto& [name, json] : set.values) fields.insert(fields.end(), {value_kind, name, json});
    // Without this, growth could move the strings, and views of short ones stored inline would
    // dangle.
    objects.reserve(set.objects.size());
    // Each entry takes three fields after the leading limit: kind, name and content. One value and
    // one object make 1 + 3 + 3 = 7 fields, values first.
    for (const auto& object : set.objects) {
        std::vector<std::string_view> members;
        for (const auto& [key, name] : object.members) members.insert(members.end(), {key, name});
        objects.push_back(protocol::encode_fields(members));
        fields.insert(fields.end(), {object_kind, object.name, objects.back()});
    }
    const Answer answer = request(protocol::encode(protocol::RESIDENT, fields), options_.limits.load_time);
    if (answer.failed()) {
        // The earlier set is forgotten too, so a later helper starts with no resident values until
        // a set is accepted.
        resident_.reset();
        return answer.text;
    }
    resident_ = std::move(set);
    return {};
}

ScriptResult ScriptEngine::call(std::string_view fn_name, const std::vector<ScriptArg>& args) {
    if (const auto error = ensure_helper(); !error.empty()) return {std::nullopt, error};
    const std::string limit = protocol::milliseconds_field(options_.limits.call_time.count());
    std::string kinds;
    std::vector<std::string_view> fields = {limit, fn_name};
    // Filled completely before its view is taken below, since appending could reallocate it. It
    // has one character per argument: two arguments give two characters and a frame of 3 + 2 = 5
    // fields.
    for (const auto& arg : args) kinds.push_back(arg.resident ? protocol::ARG_RESIDENT : protocol::ARG_JSON);
    fields.push_back(kinds);
    for (const auto& arg : args) fields.push_back(arg.text);
    const Answer answer = request(protocol::encode(protocol::CALL, fields), options_.limits.call_time);
    // Both value and error stay empty, so a caller tells undefined from a failure by the error
    // text.
    if (answer.kind == protocol::ANSWER_UNDEFINED) return {};
    if (answer.failed()) return {std::nullopt, answer.text};
    // A result that does not parse fails this call only; the helper answered properly and keeps
    // running.
    try {
        return {Json::parse(answer.text), {}};
    } catch (const std::exception& failure) {
        return {std::nullopt, std::string("malformed result: ") + failure.what()};
    }
}

ScriptResult ScriptEngine::call(std::string_view fn_name, const std::vector<Json>& args) {
    std::vector<ScriptArg> values;
    values.reserve(args.size());
    for (const auto& arg : args) values.push_back(ScriptArg::value(arg));
    return call(fn_name, values);
}

ScriptResult ScriptEngine::eval(std::string_view expression) {
    if (const auto error = ensure_helper(); !error.empty()) return {std::nullopt, error};
    const Answer answer = request(
        protocol::encode(protocol::EVAL,
                         {protocol::milliseconds_field(options_.limits.call_time.count()), expression}),
        options_.limits.call_time);
    if (answer.failed()) return {std::nullopt, answer.text};
    if (answer.kind == protocol::ANSWER_UNDEFINED) return {};
    // The text is wrapped as a JSON string, not parsed as in call(): evaluating 1+1 gives the
    // string "2", not a number.
    return {Json(answer.text), {}};
}

// Not stable over the engine's life: it is -1 after a helper is dropped, and a replacement is a
// new process.
long long ScriptEngine::helper_pid() const { return channel_ ? channel_->pid() : -1; }

}  // namespace vardant::loadout
