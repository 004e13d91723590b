/*
 * Captures the calling thread's stack with glibc's backtrace and turns the return addresses into
 * readable text, innermost caller first.
 */
#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

#include "client/platform/process.h"

namespace vardant::platform {

namespace {

// "file(symbol+0x1f) [0x...]" as glibc writes a frame: the demangled symbol,
// else the line as it stands.
std::string frame_name(const char* line) {
    const std::string text(line);
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    // For "app(_Z3foov+0x1f)" open is 3 and plus is 11, so "_Z3foov" is cut out and becomes
    // "foo()"; "app(+0x1f)" has no symbol and is returned whole.
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : mangled;
}

}  // namespace

std::vector<std::string> call_stack(int max_frames) {
    // One extra slot makes up for this function's own frame, which is dropped below.
    std::vector<void*> addresses(static_cast<size_t>(max_frames) + 1);
    const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    std::unique_ptr<char*, decltype(&std::free)> lines(::backtrace_symbols(addresses.data(), count),
                                                       &std::free);
    std::vector<std::string> frames;
    // No memory for the texts gives an empty list.
    if (!lines) return frames;
    // Frame 0 is this function.
    for (int i = 1; i < count; ++i) frames.push_back(frame_name(lines.get()[i]));
    return frames;
}

}  // namespace vardant::platform
