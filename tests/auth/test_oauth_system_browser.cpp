// Sign-in through the real Qt opener on a real X server: the desktop's
// handler (an "xdg-open" stand-in first on PATH) follows the fake's redirect
// to the listener, as a browser would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "client/core/thread.h"
#include "client/platform/qt/qt_url_opener.h"
#include "tests/auth/desktop_login.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace vardant::test {
namespace {

using namespace std::chrono;

using SystemBrowserTest = OAuthTest;

TEST_F(SystemBrowserTest, SignsInThroughTheDesktopsBrowser) {
    platform::QtUrlOpener opener;
    auth::OAuthOptions options;
    options.clock = &clock_;
    options.timings.callback_wait = seconds(60);
    auto client = auth::OAuthClient::create(config_, bus_, auth::TokenStore(backend_), opener, options);
    EXPECT_EQ(login_with_desktop_events(*client), 1);
    ASSERT_EQ(states_.count(), 1u);
    EXPECT_EQ(states_.states()[0].username, "tester");
    EXPECT_EQ(requests_to("GET", "/api/oauth/authorize").size(), 1u);
    EXPECT_TRUE(stored_entry().has_value());
    EXPECT_TRUE(log_.contains("[Vardant.Auth] Login successful"));
}

}  // namespace
}  // namespace vardant::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Set before any thread runs: the handler stand-in comes first on PATH.
    const vardant::test::TempDir shims;
    const auto shim = shims.path() / "xdg-open";
    std::filesystem::copy_file(
        std::filesystem::path(std::getenv("VARDANT_SOURCE_DIR")) / "tests/auth/xdg-open", shim);
    std::filesystem::permissions(shim, std::filesystem::perms::owner_all);
    ::setenv("PATH", (shims.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    // The offscreen platform opens no addresses: this runs on a private X server.
    vardant::test::Xvfb xvfb;
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
