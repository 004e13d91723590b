/*
 * Plays the user's browser in sign-in tests by handling an opened address on a thread of its own.
 * open() records the address and starts browse(), which fetches it, looks at the Location of the
 * answer and then requests the callback; the getters hand out copies of what was kept. One mutex
 * guards the shared results, and it is not held while a request is under way. The results are
 * filled in from the other thread, so a test calls wait_done() before it reads them.
 */
#include "tests/auth/simulated_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "client/api/http_client.h"
#include "tests/support/wait.h"

using namespace vardant::api;

namespace vardant::test {

namespace {

constexpr std::string_view kLoopback = "http://127.0.0.1:";

api::HttpRequest get(const std::string& url) {
    api::HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::seconds(10);
    return request;
}

// An open TCP connection that never sends anything; -1 when it failed.
int idle_connection(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and has to close it.
    return fd;
}

}  // namespace

std::optional<int> loopback_port(const std::string& url) {
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    if (url.rfind(kLoopback, 0) != 0) return std::nullopt;
    const auto end = url.find('/', kLoopback.size());
    if (end == std::string::npos) return std::nullopt;
    try {
        // stoi throws when the port is empty or too large for an int, and both count as no
        // loopback address.
        return std::stoi(url.substr(kLoopback.size(), end - kLoopback.size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SimulatedBrowser::~SimulatedBrowser() {
    std::vector<ThreadHandle> threads;
    {
        std::lock_guard lock(mutex_);
        // The handles are moved out under the lock but joined without it, because browse() needs
        // the mutex to finish and joining while holding it would deadlock.
        threads = std::move(threads_);
    }
    for (auto& thread : threads) thread.join();
}

void SimulatedBrowser::set_options(BrowserOptions options) {
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
}

bool SimulatedBrowser::open(const std::string& url) {
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    if (!options_.opens) {
        // No thread will run for this address, so it counts as finished here; otherwise
        // wait_done() would wait until its deadline.
        ++finished_;
        return false;
    }
    // The address is captured by value because the thread outlives this call. The object itself
    // stays valid until the destructor has joined the thread.
    threads_.push_back(start_thread("simulated-browser", [this, url] { browse(url); }));
    return true;
}

void SimulatedBrowser::browse(const std::string& url) {
    BrowserOptions options;
    {
        std::lock_guard lock(mutex_);
        // Working on a copy keeps one run on one set of options, even when set_options() is called
        // meanwhile.
        options = options_;
    }
    api::HttpClient client;
    int idle = -1;
    const auto result = client.send(get(url));
    if (!result.has_response()) {
        problem("authorize failed: " + result.error().text);
    } else {
        {
            std::lock_guard lock(mutex_);
            authorize_ = result.response();
        }
        const auto location = result.response().headers.get("Location");
        // An answer without a Location is no problem in itself; the run then ends without a
        // callback.
        if (location && !loopback_port(*location))
            problem("Location is not the loopback callback: " + *location);
        if (location && loopback_port(*location) && options.call_back) {
            const std::string target = options.rewrite ? options.rewrite(*location) : *location;
            // The port comes from the Location and not from the rewritten target, so the stray
            // requests reach the listener whatever rewrite returns.
            const int port = *loopback_port(*location);
            const std::string origin = std::string(kLoopback) + std::to_string(port);
            if (options.strays_first) {
                const auto favicon = client.send(get(origin + "/favicon.ico"));
                idle = idle_connection(port);
                if (idle < 0) problem("the idle connection was refused");
                api::HttpRequest post = get(target);
                post.method = api::HttpMethod::post;
                const auto posted = client.send(post);
                std::lock_guard lock(mutex_);
                // A status of 0 stands for a stray request that got no response.
                strays_.push_back(favicon.has_response() ? favicon.response().status : 0);
                strays_.push_back(posted.has_response() ? posted.response().status : 0);
            }
            const auto callback = client.send(get(target));
            if (!callback.has_response()) {
                problem("callback failed: " + callback.error().text);
            } else {
                std::lock_guard lock(mutex_);
                callback_ = callback.response();
            }
        }
    }
    if (idle >= 0) ::close(idle);
    std::lock_guard lock(mutex_);
    // Counted last, after the results are stored, so that a test released by wait_done() finds
    // them complete.
    ++finished_;
}

void SimulatedBrowser::problem(std::string text) {
    std::lock_guard lock(mutex_);
    problems_.push_back(std::move(text));
}

bool SimulatedBrowser::wait_done(std::chrono::milliseconds deadline) const {
    return wait_until(
        [this] {
            std::lock_guard lock(mutex_);
            // This also holds before the first open(), when both sides are 0.
            return finished_ == opened_.size();
        },
        deadline);
}

std::vector<std::string> SimulatedBrowser::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

std::optional<api::HttpResponse> SimulatedBrowser::authorize_response() const {
    std::lock_guard lock(mutex_);
    return authorize_;
}

std::optional<api::HttpResponse> SimulatedBrowser::callback_response() const {
    std::lock_guard lock(mutex_);
    return callback_;
}

std::vector<int> SimulatedBrowser::stray_statuses() const {
    std::lock_guard lock(mutex_);
    return strays_;
}

std::vector<std::string> SimulatedBrowser::problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

}  // namespace vardant::test
