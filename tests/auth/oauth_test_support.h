#pragma once
// What the sign-in tests share: the fake service with its sign-in routes,
// settings pointing at it and at a free port, a memory credential store, a
// fake clock, the simulated browser, the published states and the captured
// log, which must never hold a token, a code, a verifier or "Bearer".
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/auth/oauth_client.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/platform/fake/memory_credential_backend.h"
#include "tests/auth/simulated_browser.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

namespace vardant::test {

// Every AuthState published on a bus, in order.
class StateRecorder {
public:
    explicit StateRecorder(EventBus& bus);
    std::vector<AuthState> states() const;
    size_t count() const;

private:
    mutable std::mutex mutex_;
    std::vector<AuthState> states_;
    Subscription subscription_;
};

struct LoginResult {
    std::optional<bool> value;
    // The text of an error that left login.
    std::optional<std::string> error;
};

// A port on 127.0.0.1 that was free a moment ago.
int free_port();

// The stored secret's text, as the store itself would write it.
std::string stored_json(const std::string& access, const std::string& refresh, auth::UtcTime expires_at,
                        const std::string& scope);

class OAuthTest : public ::testing::Test {
protected:
    OAuthTest();
    ~OAuthTest() override;
    void TearDown() override;

    // A client with the fake clock, the simulated browser and a short callback wait.
    std::shared_ptr<auth::OAuthClient> make_client(auth::OAuthOptions options = {});
    // login() on a worker thread, as the program calls it.
    LoginResult login_on_worker(auth::OAuthClient& client);
    // A fresh client signed in through the browser; fails the test otherwise.
    std::shared_ptr<auth::OAuthClient> signed_in_client();

    std::optional<std::string> stored_entry() const;
    std::vector<fake::RecordedRequest> requests_to(const std::string& method, const std::string& path) const;
    // Secrets never to be found in the log: every issued token and code, and every verifier sent.
    std::vector<std::string> secrets() const;

    ScopedHome home_;
    fake::FakeService fake_;
    std::shared_ptr<fake::OAuthRoutes> oauth_;
    AppConfig config_;
    EventBus bus_;
    platform::MemoryCredentialBackend backend_;
    FakeClock clock_;
    SimulatedBrowser browser_;
    LogCapture log_;
    StateRecorder states_{bus_};
    int port_ = 0;
};

}  // namespace vardant::test
