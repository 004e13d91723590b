/*
 * Runs request frames against one V8 isolate and turns each outcome into an answer kind and a
 * text. handle() decodes a frame, enters the context and passes the work to guarded(), which arms
 * the watchdog, lets run() pick the handler and sorts what came of it into result, exception,
 * time-out or out of memory. A handler returns kind 0 when V8 gave nothing back and leaves the
 * reason in the TryCatch. Scripts and resident values stay in the context between requests, so
 * they have to be sent before the calls that use them.
 */
#include "client/loadout/js_host/js_sandbox.h"

#include <libplatform/libplatform.h>
#include <v8.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "client/loadout/js_host/watchdog.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/script_protocol.h"

namespace vardant::loadout {
namespace {

// Room granted past the heap limit so a terminated script can unwind.
constexpr std::size_t HEAP_UNWIND_BYTES = std::size_t{64} << 20;

// ArrayBuffer memory with a cap: past it an allocation answers null, which
// the script sees as a RangeError, instead of growing outside the heap limit.
class CappedAllocator final : public v8::ArrayBuffer::Allocator {
public:
    explicit CappedAllocator(std::size_t cap) : base_(NewDefaultAllocator()), cap_(cap) {}

    // The bytes are booked before they are allocated, and settle() hands them back if the base
    // allocator has none, so used_ is never below what is really held.
    void* Allocate(std::size_t length) override {
        return reserve(length) ? settle(base_->Allocate(length), length) : nullptr;
    }
    void* AllocateUninitialized(std::size_t length) override {
        return reserve(length) ? settle(base_->AllocateUninitialized(length), length) : nullptr;
    }
    void Free(void* data, std::size_t length) override {
        base_->Free(data, length);
        used_ -= length;
    }

private:
    // Comparing with cap_ - length avoids an overflowing sum, and the first test keeps that
    // subtraction from wrapping. With a 64 MiB cap and 60 MiB in use, 4 MiB is granted (60 is not
    // over 60) and 5 MiB is refused (60 is over 59).
    bool reserve(std::size_t length) {
        std::size_t used = used_.load();
        do {
            if (length > cap_ || used > cap_ - length) return false;
        } while (!used_.compare_exchange_weak(used, used + length));
        return true;
    }
    void* settle(void* data, std::size_t length) {
        if (!data) used_ -= length;
        return data;
    }

    std::unique_ptr<v8::ArrayBuffer::Allocator> base_;
    std::size_t cap_;
    std::atomic<std::size_t> used_{0};
};

// V8 ends the process on these; the last stderr line tells the program why.
void report_fatal(const char* location, const char* message) {
    std::fprintf(stderr, "Fatal error in %s: %s\n", location ? location : "V8", message ? message : "");
    std::fflush(stderr);
    std::_Exit(134);
}

void report_oom(const char* location, bool) {
    std::fprintf(stderr, "%s in %s\n", protocol::V8_OOM_REPORT, location ? location : "V8");
    std::fflush(stderr);
    std::_Exit(134);
}

// The static is initialised on the first call only, since V8 allows one initialisation per
// process; later sandboxes share the platform. The flag has to be set before Initialize().
v8::Platform& start_v8() {
    static std::unique_ptr<v8::Platform> platform = [] {
        // WebAssembly memory would escape the heap limit.
        v8::V8::SetFlagsFromString("--no-expose-wasm");
        auto made = v8::platform::NewDefaultPlatform();
        v8::V8::InitializePlatform(made.get());
        v8::V8::Initialize();
        return made;
    }();
    return *platform;
}

// Utf8Length counts three bytes for a lone surrogate, and its replacement U+FFFD also takes three,
// so the buffer fits exactly. It has no room for a terminator, hence NO_NULL_TERMINATION.
std::string utf8_of(v8::Isolate* isolate, v8::Local<v8::String> text) {
    const int length = text->Utf8Length(isolate);
    std::string out(static_cast<std::size_t>(length), '\0');
    text->WriteUtf8(isolate, out.data(), length, nullptr,
                    v8::String::REPLACE_INVALID_UTF8 | v8::String::NO_NULL_TERMINATION);
    return out;
}

v8::Local<v8::String> v8_text(v8::Isolate* isolate, std::string_view text) {
    // Invalid UTF-8 becomes U+FFFD; only a text over V8's length limit fails.
    v8::Local<v8::String> out;
    if (!v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                                 static_cast<int>(text.size()))
             .ToLocal(&out))
        return v8::String::Empty(isolate);
    return out;
}

// Missing or non-string arguments give false, not an exception. For ("Blade (A,L)", "L")
// has_item_tag cuts out the tags "A,L", passes over "A" and matches "L", so the script gets true.
void has_item_tag_callback(const v8::FunctionCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    bool result = false;
    if (info.Length() >= 2 && info[0]->IsString() && info[1]->IsString())
        result = has_item_tag(utf8_of(isolate, info[0].As<v8::String>()),
                              utf8_of(isolate, info[1].As<v8::String>()));
    info.GetReturnValue().Set(result);
}

// Made before any script runs, from the pristine built-ins, so a script that
// replaces JSON.stringify or Object.freeze changes neither.
constexpr const char* BUILT_INS = R"JS((function () {
  const freeze = Object.freeze, isFrozen = Object.isFrozen, keys = Object.keys, isArray = Array.isArray;
  const stringify = JSON.stringify;
  function deepFreeze(root) {
    const stack = [root];
    let n = 1;
    while (n > 0) {
      const o = stack[--n];
      freeze(o);
      const names = isArray(o) ? null : keys(o);
      const count = names === null ? o.length : names.length;
      for (let i = 0; i < count; i++) {
        const v = names === null ? o[i] : o[names[i]];
        if (v !== null && typeof v === 'object' && !isFrozen(v)) stack[n++] = v;
      }
    }
    return root;
  }
  return [deepFreeze, stringify];
})())JS";

}  // namespace

class JsSandbox::Impl {
public:
    explicit Impl(const SandboxLimits& limits)
        : platform_(start_v8()), allocator_(limits.array_buffer_bytes) {
        v8::Isolate::CreateParams params;
        // The isolate keeps this pointer for its buffers, so allocator_ has to outlive it: as a
        // member it is destroyed after the destructor body has disposed of the isolate.
        params.array_buffer_allocator = &allocator_;
        params.constraints.set_max_old_generation_size_in_bytes(limits.heap_bytes);
        isolate_ = v8::Isolate::New(params);
        isolate_->SetFatalErrorHandler(report_fatal);
        isolate_->SetOOMErrorHandler(report_oom);
        isolate_->AddNearHeapLimitCallback(near_heap_limit, this);
        // Atomics.wait then throws in the script instead of blocking the thread that runs it.
        isolate_->SetAllowAtomicsWait(false);
        watchdog_ = std::make_unique<Watchdog>([this] { isolate_->TerminateExecution(); });

        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        v8::Local<v8::ObjectTemplate> global = v8::ObjectTemplate::New(isolate_);
        global->Set(isolate_, "hasItemTag", v8::FunctionTemplate::New(isolate_, has_item_tag_callback));
        v8::Local<v8::Context> context = v8::Context::New(isolate_, nullptr, global);
        context_.Reset(isolate_, context);
        v8::Context::Scope context_scope(context);
        v8::Local<v8::Value> built_ins = v8::Script::Compile(context, v8_text(isolate_, BUILT_INS))
                                             .ToLocalChecked()
                                             ->Run(context)
                                             .ToLocalChecked();
        v8::Local<v8::Array> pair = built_ins.As<v8::Array>();
        deep_freeze_.Reset(isolate_, pair->Get(context, 0).ToLocalChecked().As<v8::Function>());
        stringify_.Reset(isolate_, pair->Get(context, 1).ToLocalChecked().As<v8::Function>());
    }

    // The order matters: the watchdog's thread is joined first, so no stop can reach a disposed
    // isolate, and the persistent handles are dropped while their isolate still exists.
    ~Impl() {
        watchdog_.reset();
        residents_.clear();
        deep_freeze_.Reset();
        stringify_.Reset();
        context_.Reset();
        isolate_->Dispose();
    }

    // The first field is the time limit in milliseconds and the rest belong to the request kind: a
    // load frame carries three fields, of which load() sees two, the name and the source.
    SandboxAnswer handle(std::string_view frame) {
        const auto request = protocol::decode(frame);
        if (!request || request->fields.empty()) return {protocol::ANSWER_ERROR, "malformed request"};
        const auto limit = protocol::parse_milliseconds(request->fields[0]);
        if (!limit) return {protocol::ANSWER_ERROR, "malformed request"};
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        v8::Local<v8::Context> context = context_.Get(isolate_);
        v8::Context::Scope context_scope(context);
        const std::vector<std::string_view> fields(request->fields.begin() + 1, request->fields.end());
        return guarded(context, std::chrono::milliseconds(*limit), [&](v8::TryCatch& trying) {
            SandboxAnswer answer = run(request->kind, context, fields, trying);
            // Tasks the request left behind (a FinalizationRegistry's clean-up,
            // say) run now, under the same limit, so none can hold the helper.
            while (v8::platform::PumpMessageLoop(&platform_, isolate_)) {
            }
            return answer;
        });
    }

private:
    // V8 calls this when the heap nears its limit and takes the returned number as the new one:
    // 256 MiB becomes 320 MiB. Termination needs a moment to unwind the script; without the extra
    // room V8 could run out first and end the process through report_oom, with no answer sent.
    static std::size_t near_heap_limit(void* data, std::size_t current_limit, std::size_t) {
        auto* self = static_cast<Impl*>(data);
        self->out_of_memory_ = true;
        self->isolate_->TerminateExecution();
        return current_limit + HEAP_UNWIND_BYTES;
    }

    SandboxAnswer run(char kind, v8::Local<v8::Context> context, const std::vector<std::string_view>& fields,
                      v8::TryCatch& trying) {
        switch (kind) {
            case protocol::LOAD:
                return load(context, fields, trying);
            case protocol::CALL:
                return call(context, fields, trying);
            case protocol::EVAL:
                return eval(context, fields, trying);
            case protocol::RESIDENT:
                return resident(context, fields, trying);
            default:
                return SandboxAnswer{protocol::ANSWER_ERROR, "unknown request"};
        }
    }

    // Runs `body` under the time limit and turns termination and exceptions
    // into answers.
    template <class Body>
    SandboxAnswer guarded(v8::Local<v8::Context> context, std::chrono::milliseconds limit, Body body) {
        v8::TryCatch trying(isolate_);
        watchdog_->arm(limit);
        SandboxAnswer answer = body(trying);
        if (answer.kind == 0 && trying.HasCaught() && !trying.HasTerminated())
            answer = {protocol::ANSWER_ERROR, exception_text(context, trying.Exception())};
        // The watchdog fires under its own lock, so after disarm() no further stop can arrive and
        // timed_out is final.
        const bool timed_out = watchdog_->disarm();
        // Tested first, because near_heap_limit() also terminates the script, which would
        // otherwise be reported as a time-out. The flag is never cleared, so later guarded
        // requests end here as well.
        if (out_of_memory_) return {protocol::ANSWER_FATAL, protocol::OUT_OF_MEMORY};
        // A deadline that passes just after the script has finished does not cost it its answer:
        // only a run that was cut off, or that left no answer, counts as timed out.
        if (trying.HasTerminated() || (answer.kind == 0 && timed_out)) {
            isolate_->CancelTerminateExecution();
            return {protocol::ANSWER_ERROR, "script time-out after " + std::to_string(limit.count()) + " ms"};
        }
        // A stop that came after the script had finished must not hit the next one.
        if (timed_out) isolate_->CancelTerminateExecution();
        // Neither an exception nor a stop explains the empty result; kind 0 must not leave as an
        // answer.
        if (answer.kind == 0) answer = {protocol::ANSWER_ERROR, "script failed"};
        return answer;
    }

    // String(exception), itself under the armed limit (a toString may loop).
    std::string exception_text(v8::Local<v8::Context> context, v8::Local<v8::Value> exception) {
        v8::TryCatch inner(isolate_);
        v8::Local<v8::String> text;
        if (exception.IsEmpty() || !exception->ToString(context).ToLocal(&text)) return "exception";
        return utf8_of(isolate_, text);
    }

    // Runs a script in the shared global scope, so later files and calls see its declarations. One
    // that throws halfway keeps the effects it had until then.
    SandboxAnswer load(v8::Local<v8::Context> context, const std::vector<std::string_view>& fields,
                       v8::TryCatch&) {
        if (fields.size() != 2) return {protocol::ANSWER_ERROR, "malformed request"};
        v8::ScriptOrigin origin(isolate_, v8_text(isolate_, fields[0]));
        v8::Local<v8::Script> script;
        if (!v8::Script::Compile(context, v8_text(isolate_, fields[1]), &origin).ToLocal(&script)) return {};
        v8::Local<v8::Value> ignored;
        if (!script->Run(context).ToLocal(&ignored)) return {};
        return {protocol::ANSWER_UNDEFINED, {}};
    }

    // Fields are the function name, a string with one kind character per argument, then the
    // arguments. Three arguments make five fields and a kind string of length 3, which is what the
    // size check compares.
    SandboxAnswer call(v8::Local<v8::Context> context, const std::vector<std::string_view>& fields,
                       v8::TryCatch&) {
        if (fields.size() < 2 || fields[1].size() != fields.size() - 2)
            return {protocol::ANSWER_ERROR, "malformed request"};
        const std::string name(fields[0]);
        v8::Local<v8::Value> found;
        // Finds properties of the global object: a function declaration or a `var` is one, a
        // top-level `const` or `let` is not and ends in the ReferenceError below.
        if (!context->Global()->Get(context, v8_text(isolate_, name)).ToLocal(&found)) return {};
        if (!found->IsFunction())
            return {protocol::ANSWER_ERROR, "ReferenceError: " + name + " is not a function"};
        std::vector<v8::Local<v8::Value>> args;
        for (std::size_t i = 2; i < fields.size(); ++i) {
            v8::Local<v8::Value> arg;
            // A resident argument is the value already in the heap, with no parsing; other
            // arguments are JSON text parsed anew for each call.
            if (fields[1][i - 2] == protocol::ARG_RESIDENT) {
                const auto it = residents_.find(std::string(fields[i]));
                if (it == residents_.end())
                    return {protocol::ANSWER_ERROR, "unknown resident value " + std::string(fields[i])};
                arg = it->second.Get(isolate_);
            } else if (!v8::JSON::Parse(context, v8_text(isolate_, fields[i])).ToLocal(&arg)) {
                return {};
            }
            args.push_back(arg);
        }
        v8::Local<v8::Value> result;
        if (!found.As<v8::Function>()
                 ->Call(context, v8::Undefined(isolate_), static_cast<int>(args.size()), args.data())
                 .ToLocal(&result))
            return {};
        if (result->IsUndefined()) return {protocol::ANSWER_UNDEFINED, {}};
        v8::Local<v8::Value> text;
        v8::Local<v8::Value> argv[] = {result};
        // This can throw, for a cyclic result or a BigInt, say, and can run a script's toJSON;
        // both happen under the time limit.
        if (!stringify_.Get(isolate_)->Call(context, v8::Undefined(isolate_), 1, argv).ToLocal(&text))
            return {};
        // JSON.stringify gives undefined, not a string, for a function or a symbol.
        if (!text->IsString())
            return {protocol::ANSWER_ERROR, "TypeError: the result of " + name + " is not JSON"};
        return {protocol::ANSWER_VALUE, utf8_of(isolate_, text.As<v8::String>())};
    }

    // Answers with the value converted to a string, not with JSON: `1 + 2` gives "3" and `({})`
    // gives "[object Object]".
    SandboxAnswer eval(v8::Local<v8::Context> context, const std::vector<std::string_view>& fields,
                       v8::TryCatch&) {
        if (fields.size() != 1) return {protocol::ANSWER_ERROR, "malformed request"};
        v8::ScriptOrigin origin(isolate_, v8_text(isolate_, "eval"));
        v8::Local<v8::Script> script;
        if (!v8::Script::Compile(context, v8_text(isolate_, fields[0]), &origin).ToLocal(&script)) return {};
        v8::Local<v8::Value> value;
        if (!script->Run(context).ToLocal(&value)) return {};
        v8::Local<v8::String> text;
        if (!value->ToString(context).ToLocal(&text)) return {};
        return {protocol::ANSWER_VALUE, utf8_of(isolate_, text)};
    }

    // Replaces the whole resident set. Fields come in threes (kind, name, content), and no fields
    // at all just empties the set. An object's content is itself a list of key and resident name
    // pairs, whose names must have come earlier in the same request, because the old set is
    // already gone. A failure partway leaves the entries made so far, so the sender can count on
    // neither the old set nor the new one.
    SandboxAnswer resident(v8::Local<v8::Context> context, const std::vector<std::string_view>& fields,
                           v8::TryCatch&) {
        if (fields.size() % 3 != 0) return {protocol::ANSWER_ERROR, "malformed request"};
        residents_.clear();
        v8::Local<v8::Function> freeze = deep_freeze_.Get(isolate_);
        for (std::size_t i = 0; i < fields.size(); i += 3) {
            v8::Local<v8::Value> value;
            if (fields[i] == std::string_view(&protocol::RESIDENT_VALUE, 1)) {
                if (!v8::JSON::Parse(context, v8_text(isolate_, fields[i + 2])).ToLocal(&value)) return {};
            } else {
                const auto members = protocol::decode_fields(fields[i + 2]);
                if (!members || members->size() % 2 != 0)
                    return {protocol::ANSWER_ERROR, "malformed request"};
                v8::Local<v8::Object> object = v8::Object::New(isolate_);
                for (std::size_t m = 0; m < members->size(); m += 2) {
                    const auto it = residents_.find(std::string((*members)[m + 1]));
                    if (it == residents_.end())
                        return {protocol::ANSWER_ERROR,
                                "unknown resident value " + std::string((*members)[m + 1])};
                    // Defines an own property directly, so no setter that a script may have put on
                    // Object.prototype runs.
                    if (object
                            ->CreateDataProperty(context, v8_text(isolate_, (*members)[m]),
                                                 it->second.Get(isolate_))
                            .IsNothing())
                        return {};
                }
                value = object;
            }
            // Residents outlive a call, so they are frozen to keep one call from changing the
            // input of the next. Primitives need no freezing, and null would make keys() throw. An
            // object entry's members are frozen already, so deepFreeze does not walk through them
            // again.
            if (value->IsObject()) {
                v8::Local<v8::Value> argv[] = {value};
                v8::Local<v8::Value> ignored;
                if (!freeze->Call(context, v8::Undefined(isolate_), 1, argv).ToLocal(&ignored)) return {};
            }
            residents_[std::string(fields[i + 1])].Reset(isolate_, value);
        }
        return {protocol::ANSWER_UNDEFINED, {}};
    }

    v8::Platform& platform_;
    CappedAllocator allocator_;
    v8::Isolate* isolate_ = nullptr;
    std::unique_ptr<Watchdog> watchdog_;
    v8::Global<v8::Context> context_;
    v8::Global<v8::Function> deep_freeze_;
    v8::Global<v8::Function> stringify_;
    std::map<std::string, v8::Global<v8::Value>> residents_;
    std::atomic<bool> out_of_memory_{false};
};

JsSandbox::JsSandbox(const SandboxLimits& limits) : impl_(std::make_unique<Impl>(limits)) {}
JsSandbox::~JsSandbox() = default;

SandboxAnswer JsSandbox::handle(std::string_view frame) { return impl_->handle(frame); }

}  // namespace vardant::loadout
