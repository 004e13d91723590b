#pragma once
// The one thread that runs every credential-store job, with a Qt event loop
// of its own. QtKeychain's jobs are asynchronous and finish through that loop
// (the Secret Service backend through GLib callbacks the loop dispatches).
// QtKeychain also queues all jobs in the thread that ran its first one, so
// there is one such thread per process: it starts on first use and ends when
// the application object is destroyed.
#include <functional>

namespace vardant::platform {

class KeychainThread {
public:
    static KeychainThread& instance();

    // Runs `task` on the thread. False when no application object exists or
    // the thread has ended.
    bool post(std::function<void()> task);

    struct State;

private:
    KeychainThread() = default;
};

}  // namespace vardant::platform
