#pragma once
// The loopback HTTP listener that receives the browser's redirect. Bound to
// 127.0.0.1 only and never shared with another listener on the same port; it
// serves several connections at once, so an idle connection a browser opens
// early cannot hold up the real request. Every answer closes its connection.
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/auth/callback_handler.h"

namespace vardant::auth {

// The port could not be bound; the text is the system's reason, such as
// "Address already in use".
class CallbackPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CallbackListener {
public:
    // Binds and listens at once; throws CallbackPortError when it cannot.
    CallbackListener(int port, std::string expected_state);
    // Stops listening if wait() did not.
    ~CallbackListener();
    CallbackListener(const CallbackListener&) = delete;
    CallbackListener& operator=(const CallbackListener&) = delete;

    // Serves until a GET on the callback path ends the wait or `timeout`
    // passes, then stops listening, so the port can be bound again at once.
    // Nothing when the time ran out.
    std::optional<CallbackOutcome> wait(std::chrono::milliseconds timeout);

    struct Server;

private:
    std::shared_ptr<Server> server_;
};

}  // namespace vardant::auth
