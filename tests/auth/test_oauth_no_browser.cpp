// Sign-in through the real Qt opener on a real X server whose desktop has no
// browser to start (no handler on PATH): the sign-in fails at once instead
// of waiting for a redirect that cannot come.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>

#include "client/platform/qt/qt_url_opener.h"
#include "tests/auth/desktop_login.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace vardant::test {
namespace {

using namespace std::chrono;

using NoBrowserTest = OAuthTest;

TEST_F(NoBrowserTest, TheOpenerSaysSoAndTheSignInEndsAtOnce) {
    platform::QtUrlOpener opener;
    EXPECT_FALSE(opener.open("https://example.invalid/"));

    auth::OAuthOptions options;
    options.clock = &clock_;
    // A wait that ran out would log its own line, which must not come.
    options.timings.callback_wait = seconds(20);
    auto client = auth::OAuthClient::create(config_, bus_, auth::TokenStore(backend_), opener, options);
    EXPECT_EQ(login_with_desktop_events(*client), 0);
    EXPECT_TRUE(log_.contains("[Vardant.Auth] No browser could be opened for login"));
    EXPECT_FALSE(log_.contains("[Vardant.Auth] Login timed out or no code received"));
    EXPECT_EQ(client->login_failure(), "No browser could be opened");
    EXPECT_TRUE(requests_to("GET", "/api/oauth/authorize").empty());
    EXPECT_EQ(states_.count(), 0u);
}

}  // namespace
}  // namespace vardant::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform opens no addresses at all: this runs on a private X server.
    vardant::test::Xvfb xvfb;
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Set before any thread runs, once the X server is up: no address handler
    // can be found, whatever the machine has installed.
    const vardant::test::TempDir empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    ::unsetenv("BROWSER");
    ::unsetenv("DEFAULT_BROWSER");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
