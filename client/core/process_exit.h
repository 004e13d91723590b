#pragma once

namespace vardant {

// Ends the process: waits for the registered non-daemon threads, flushes the
// log sinks, stdout and stderr, then _Exit. Static destructors never run, so
// daemon threads still working cannot trip over destroyed globals.
[[noreturn]] void exit_process(int code);

}  // namespace vardant
