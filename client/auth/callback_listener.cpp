#include "client/auth/callback_listener.h"

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "client/core/thread.h"
#include "client/platform/loopback_listener.h"

namespace vardant::auth {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
// Browsers open a spare connection or two; each idle one holds a thread.
constexpr size_t kConnectionThreads = 8;
// How long a connection may stay silent before its request.
constexpr time_t kIdleSeconds = 5;
constexpr size_t kMaxRequestBody = 64 * 1024;

// Runs the library's connection tasks on named threads of the program.
class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(size_t count) {
        for (size_t i = 0; i < count; ++i)
            threads_.push_back(start_thread(
                "auth-callback", [this] { run(); }, true));
    }

    void enqueue(std::function<void()> task) override {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_one();
    }

    // Queued tasks still run: each one owns an accepted socket and closes it.
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

private:
    void run() {
        while (true) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
                if (tasks_.empty()) return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<ThreadHandle> threads_;
};

CallbackRequest callback_request(const httplib::Request& request) {
    CallbackRequest out{request.method, request.path, {}};
    for (const auto& [name, value] : request.params) out.query.emplace_back(name, value);
    return out;
}

}  // namespace

struct CallbackListener::Server {
    explicit Server(std::string expected_state) : handler(std::move(expected_state)) {}

    httplib::Server http;
    CallbackHandler handler;
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<CallbackOutcome> outcome;
    ThreadHandle listener;
    bool stopped = false;

    void answer(const httplib::Request& request, httplib::Response& response) {
        CallbackReply reply = handler.handle(callback_request(request));
        response.status = reply.status;
        if (!reply.body.empty()) response.set_content(reply.body, reply.content_type.c_str());
        if (!reply.outcome) return;
        {
            std::lock_guard lock(mutex);
            if (outcome) return;
            outcome = std::move(reply.outcome);
        }
        ended.notify_all();
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            if (stopped) return;
            stopped = true;
        }
        // A stop before the accept loop runs would be lost.
        while (listener.alive() && !http.is_running()) std::this_thread::yield();
        http.stop();
    }
};

CallbackListener::CallbackListener(int port, std::string expected_state)
    : server_(std::make_shared<Server>(std::move(expected_state))) {
    if (port < 1 || port > 65535) throw CallbackPortError("Invalid port " + std::to_string(port));
    auto& http = server_->http;
    // Instead of the library's default, which lets a second listener share the port.
    http.set_socket_options(&platform::make_listener_exclusive);
    http.new_task_queue = [] { return new ConnectionThreads(kConnectionThreads); };
    http.set_keep_alive_max_count(1);
    http.set_keep_alive_timeout(kIdleSeconds);
    http.set_read_timeout(kIdleSeconds, 0);
    http.set_payload_max_length(kMaxRequestBody);
    Server* server = server_.get();
    http.set_pre_routing_handler([server](const httplib::Request& request, httplib::Response& response) {
        server->answer(request, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    if (!http.bind_to_port(kLoopback, port)) throw CallbackPortError(platform::loopback_bind_failure(port));
    // The thread keeps the server alive: connections still open when the
    // wait ends are served to their end without holding up the caller.
    server_->listener = start_thread(
        "auth-callback-listen", [server = server_] { server->http.listen_after_bind(); }, true);
}

CallbackListener::~CallbackListener() { server_->stop(); }

std::optional<CallbackOutcome> CallbackListener::wait(std::chrono::milliseconds timeout) {
    std::optional<CallbackOutcome> outcome;
    {
        std::unique_lock lock(server_->mutex);
        server_->ended.wait_for(lock, timeout, [&] { return server_->outcome.has_value(); });
        outcome = server_->outcome;
    }
    server_->stop();
    return outcome;
}

}  // namespace vardant::auth
