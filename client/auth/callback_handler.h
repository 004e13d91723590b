#pragma once
// What the loopback listener answers to the browser's redirect. Only a GET
// on the callback path ends the wait: other paths (a browser's own
// "/favicon.ico", any local page) get 404 and other methods 501, so nothing
// but the real redirect can end or spoil a pending sign-in.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardant::auth {

struct CallbackRequest {
    std::string method;
    // Decoded path, without the query.
    std::string path;
    // Decoded query parameters; a name may repeat, values keep their order.
    std::vector<std::pair<std::string, std::string>> query;
};

struct CallbackOutcome {
    std::optional<std::string> code;
    std::optional<std::string> state;
    std::optional<std::string> error;
    // A state was sent back and equals the one sent out.
    bool state_matches = false;
};

struct CallbackReply {
    int status = 200;
    std::string content_type;
    std::string body;
    // Set when this request ends the wait.
    std::optional<CallbackOutcome> outcome;
};

class CallbackHandler {
public:
    explicit CallbackHandler(std::string expected_state) : expected_state_(std::move(expected_state)) {}

    // An empty query value counts as absent; of repeated names the first
    // value counts.
    CallbackReply handle(const CallbackRequest& request) const;

private:
    std::string expected_state_;
};

}  // namespace vardant::auth
