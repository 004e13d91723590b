// A stand-in for vardant-js-host that misbehaves on request: an EVAL of
// "silent", "garbage", "oversize" or "exit" is answered by silence, bytes
// that are no answer, a frame just over the program's answer limit, or an exit with a
// line on stderr. Every other request gets an ordinary answer.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/loadout/script_protocol.h"
#include "client/platform/helper_channel.h"

int main() {
    using namespace vardant::loadout;
    const auto channel = vardant::platform::take_helper_endpoint();
    std::string request;
    while (channel->receive(request)) {
        const auto decoded = protocol::decode(request);
        const std::string_view what =
            decoded && decoded->kind == protocol::EVAL && decoded->fields.size() == 2 ? decoded->fields[1]
                                                                                      : "";
        if (what == "silent") {
            std::string ignored;
            while (channel->receive(ignored)) {
            }
            return 0;
        }
        if (what == "garbage") {
            channel->send("no answer at all");
            continue;
        }
        if (what == "oversize") {
            channel->send(std::string(protocol::MAX_ANSWER_TEXT + 65, 'x'));
            continue;
        }
        if (what == "exit") {
            std::fputs("fake host: asked to exit\n", stderr);
            return 5;
        }
        channel->send(protocol::encode(
            protocol::ANSWER_VALUE,
            {decoded && decoded->kind == protocol::EVAL ? std::string(what) : std::string("1")}));
    }
    return 0;
}
