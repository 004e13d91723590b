/*
 * Implements the fixture that sign-in tests build on, plus a recorder for published states. The
 * constructor starts the fake service and points the settings at it and at a free port; the
 * helpers then run the real client's login against it through the simulated browser. After each
 * test, TearDown searches the captured log for secrets, and the destructor waits for the
 * background refresh before it stops the service.
 */
#include "tests/auth/oauth_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "client/auth/token_json.h"
#include "client/auth/token_store.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "tests/support/wait.h"

namespace vardant::test {

namespace {

// Together these name the entry the token store uses, so stored_entry() reads the backend directly
// without going through the store.
const std::string kService(auth::TokenStore::SERVICE_NAME);
const std::string kAccount(auth::TokenStore::TOKEN_KEY);

// Returns the raw text after "name=", without undoing percent-encoding. For "a=1&b=2" and "b" it
// skips "a=1" and returns "2"; a name that does not occur gives nullopt.
std::optional<std::string> form_value(const std::string& body, const std::string& name) {
    size_t start = 0;
    while (start < body.size()) {
        // After the last item find returns npos, which min cuts down to the body's length; start
        // then lands one past the end and the loop stops.
        const auto end = std::min(body.find('&', start), body.size());
        const std::string item = body.substr(start, end - start);
        if (item.rfind(name + "=", 0) == 0) return item.substr(name.size() + 1);
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

// subscription_ is the last member, so the mutex and the list exist before an event can arrive,
// and it ends before they are destroyed.
StateRecorder::StateRecorder(EventBus& bus)
    : subscription_(bus, auth_state_changed_event, [this](const AuthState& state) {
          std::lock_guard lock(mutex_);
          states_.push_back(state);
      }) {}

// Returns a copy made under the lock, because states may be published from another thread
// meanwhile.
std::vector<AuthState> StateRecorder::states() const {
    std::lock_guard lock(mutex_);
    return states_;
}

size_t StateRecorder::count() const {
    std::lock_guard lock(mutex_);
    return states_.size();
}

// The port in the zeroed address is 0, which lets the system choose one; getsockname then tells
// which. Only the number is returned, the socket does not stay open.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string stored_json(const std::string& access, const std::string& refresh, auth::UtcTime expires_at,
                        const std::string& scope) {
    return auth::token_set_json(auth::TokenSet{access, refresh, expires_at, scope});
}

OAuthTest::OAuthTest() {
    log::init(true);
    fake_.start();
    oauth_ = fake::add_oauth_routes(fake_);
    port_ = free_port();
    config_.set_vardant_base_url(fake_.site_base());
    config_.set_oauth_redirect_port(port_);
}

OAuthTest::~OAuthTest() {
    // The background refresh shares the client, which uses this fixture's bus and settings.
    const bool refresh_ended = wait_until([] {
        const auto threads = active_threads();
        return std::none_of(threads.begin(), threads.end(),
                            [](const ThreadInfo& thread) { return thread.name == "auth-refresh"; });
    });
    // EXPECT and not ASSERT, which gtest does not allow in a destructor; the service is stopped
    // either way.
    EXPECT_TRUE(refresh_ended);
    fake_.stop();
}

void OAuthTest::TearDown() {
    // The browser has to finish first, or its problems and the log lines could still be
    // incomplete.
    browser_.wait_done();
    // front() is evaluated only when the check fails, so an empty list is never read.
    EXPECT_TRUE(browser_.problems().empty()) << browser_.problems().front();
    const auto recorded_secrets = secrets();
    for (const auto& line : log_.lines()) {
        EXPECT_EQ(line.find("Bearer"), std::string::npos) << line;
        for (const auto& secret : recorded_secrets) EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

std::shared_ptr<auth::OAuthClient> OAuthTest::make_client(auth::OAuthOptions options) {
    if (options.clock == nullptr) options.clock = &clock_;
    // Only an untouched default is replaced by 30 s; a test that sets another wait keeps it.
    if (options.timings.callback_wait == auth::OAuthTimings{}.callback_wait) {
        options.timings.callback_wait = std::chrono::seconds(30);
    }
    return auth::OAuthClient::create(config_, bus_, auth::TokenStore(backend_), browser_, std::move(options));
}

// An error that leaves login() is caught on the worker and handed back as text. The join makes the
// result complete before it is read.
LoginResult OAuthTest::login_on_worker(auth::OAuthClient& client) {
    LoginResult result;
    auto worker = start_thread("login-worker", [&] {
        try {
            result.value = client.login();
        } catch (const std::exception& error) {
            result.error = error.what();
        }
    });
    worker.join();
    return result;
}

// A failed login marks the test as failed but still returns the client, so callers get a usable
// pointer.
std::shared_ptr<auth::OAuthClient> OAuthTest::signed_in_client() {
    auto client = make_client();
    const LoginResult result = login_on_worker(*client);
    EXPECT_EQ(result.value, std::optional<bool>(true)) << result.error.value_or("");
    browser_.wait_done();
    return client;
}

std::optional<std::string> OAuthTest::stored_entry() const { return backend_.entry(kService, kAccount); }

std::vector<fake::RecordedRequest> OAuthTest::requests_to(const std::string& method,
                                                          const std::string& path) const {
    return fake_.requests_to(method, path);
}

// The service knows the tokens and codes it issued, but verifiers come from the client, so they
// are taken from the recorded token requests.
std::vector<std::string> OAuthTest::secrets() const {
    std::vector<std::string> out = oauth_->issued_secrets();
    for (const auto& request : requests_to("POST", "/api/oauth/token")) {
        if (auto verifier = form_value(request.body, "code_verifier")) out.push_back(*verifier);
    }
    return out;
}

}  // namespace vardant::test
