#pragma once
// The helper's one V8 isolate and context: bare V8 with no module loader, no
// host objects but hasItemTag, no WebAssembly and no Atomics.wait. Entered
// only by the thread that made it (the helper's main thread), so no Locker.
//
// Each request runs under a time limit enforced by a watchdog thread
// (TerminateExecution); the heap and ArrayBuffer memory are capped. Running
// out of heap ends the helper after its answer: V8 cannot be trusted to go on
// once it reached its limit.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vardant::loadout {

struct SandboxLimits {
    std::size_t heap_bytes = std::size_t{256} << 20;
    std::size_t array_buffer_bytes = std::size_t{64} << 20;
};

struct SandboxAnswer {
    char kind = 0;  // protocol::ANSWER_*
    std::string text;
};

class JsSandbox {
public:
    // Starts V8 for the process (once) and makes the isolate and context.
    explicit JsSandbox(const SandboxLimits& limits);
    ~JsSandbox();
    JsSandbox(const JsSandbox&) = delete;
    JsSandbox& operator=(const JsSandbox&) = delete;

    // One protocol request frame in, its answer out.
    SandboxAnswer handle(std::string_view frame);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vardant::loadout
