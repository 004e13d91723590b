// vardant-js-host: runs the loadout scripts for the program, which talks to
// it over the channel on its stdin (client/loadout/script_engine.h). It holds
// V8, so a script that exhausts memory or crashes the engine ends this
// process, never the program. It ends when the program closes the channel.
//
//   vardant-js-host [--heap-bytes N] [--array-buffer-bytes N] [--data-bytes N]
#include <charconv>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "client/loadout/js_host/js_sandbox.h"
#include "client/loadout/script_protocol.h"
#include "client/platform/helper_channel.h"
#include "client/platform/process.h"

namespace {

bool parse_size(std::string_view text, std::size_t& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && out > 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vardant;
    loadout::SandboxLimits limits;
    std::size_t data_bytes = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        std::size_t* target = option == "--heap-bytes"           ? &limits.heap_bytes
                              : option == "--array-buffer-bytes" ? &limits.array_buffer_bytes
                              : option == "--data-bytes"         ? &data_bytes
                                                                 : nullptr;
        if (!target || !parse_size(argv[i + 1], *target)) {
            std::fprintf(stderr, "vardant-js-host: bad option %s\n", argv[i]);
            return 2;
        }
    }
    if (data_bytes > 0 && !platform::limit_data_size(data_bytes))
        std::fprintf(stderr, "vardant-js-host: the data size limit was refused\n");
    try {
        const auto channel = platform::take_helper_endpoint();
        loadout::JsSandbox sandbox(limits);
        std::string request;
        while (channel->receive(request)) {
            auto answer = sandbox.handle(request);
            if (answer.text.size() > loadout::protocol::MAX_ANSWER_TEXT)
                answer = {loadout::protocol::ANSWER_ERROR, loadout::protocol::ANSWER_TOO_LARGE};
            if (!channel->send(loadout::protocol::encode(answer.kind, {answer.text}))) return 1;
            // V8 is not trusted to go on once it reached its heap limit.
            if (answer.kind == loadout::protocol::ANSWER_FATAL) {
                std::fprintf(stderr, "vardant-js-host: %s\n", answer.text.c_str());
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "vardant-js-host: %s\n", loadout::protocol::OUT_OF_MEMORY);
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vardant-js-host: %s\n", failure.what());
        return 1;
    }
}
