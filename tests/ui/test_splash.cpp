// The sign-in splash: the ways it ends, how failed sign-ins show, and its
// place, reveal, drag zone and rounded corners. Sign-in runs for real against
// the fake service with a simulated browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "client/app/splash_flow.h"
#include "client/auth/oauth_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/fake/fake_desktop_shell.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/auth/simulated_browser.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/ui/image_colors.h"
#include "tests/support/ui/shell_services.h"

namespace vardant::app {
namespace {

using namespace std::chrono_literals;
using ui::SplashScreen;

// Drives the splash through its own buttons while show_splash holds the test. A timer queued
// beforehand runs the test's action inside the splash's event loop; its clicks start, finish or
// abandon a sign-in, and show_splash returns true when the user closed the splash. The fixture
// joins the fake service, the simulated browser and the OAuth client, and its destructor waits for
// the browser and the splash-login thread before taking them apart. The last test builds a splash
// without the fixture, to check its place, dragging and pixels.
constexpr ui::SplashTiming kQuick{10ms, 20ms, 5ms, 20ms};

SplashScreen* shown_splash() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Hidden splashes do not count, so the same call can wait for the splash to appear and
        // later prove that it is gone.
        if (auto* splash = qobject_cast<SplashScreen*>(widget); splash && splash->isVisible()) return splash;
    }
    return nullptr;
}

bool no_login_thread() {
    const auto threads = active_threads();
    // A thread counts only while its alive flag is set, so an entry that is still listed after its
    // end does not hold up the wait.
    return std::none_of(threads.begin(), threads.end(),
                        [](const ThreadInfo& t) { return t.name == "splash-login" && t.alive; });
}

class SplashTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    SplashTest() {
        // The service has to run before its addresses are read into the options below.
        fake.start();
        routes = fake::add_oauth_routes(fake);
        test::ShellServicesOptions options;
        options.folder = home.path();
        options.site_base = fake.site_base();
        options.api_base = fake.public_base();
        options.browser = &browser;
        shell = std::make_unique<test::ShellServices>(options);
        // Each test gets a port of its own. The client reads it from the config when a sign-in
        // starts, which is why a test can still change it after the client exists.
        shell->config().set_oauth_redirect_port(test::free_port());
        auth::OAuthOptions oauth_options;
        oauth_options.clock = &shell->fake_clock();
        // A browser that never comes back ends the sign-in after this wait.
        oauth_options.timings.callback_wait = 2s;
        oauth = auth::OAuthClient::create(shell->config(), shell->bus(),
                                          auth::TokenStore(shell->credentials()), browser, oauth_options);
    }
    ~SplashTest() override {
        // The waits come first because the browser and the login thread may still be using the
        // service and the client. Then the client goes before the shell whose config and bus it
        // was built with, and the service goes last.
        browser.wait_done();
        EXPECT_TRUE(QTest::qWaitFor(no_login_thread, 20000));
        oauth.reset();
        shell.reset();
        fake.stop();
    }

    // Runs the splash; `act` runs on the shown splash from the event loop.
    bool run_splash(std::function<void(SplashScreen&)> act) {
        // The timer can only fire once an event loop runs, which is the one inside show_splash.
        // The action is copied into the lambda because it runs later, and the lambda returns
        // nothing because ASSERT_TRUE leaves it with a plain return.
        QTimer::singleShot(0, [act] {
            ASSERT_TRUE(QTest::qWaitFor([] { return shown_splash() != nullptr; }));
            act(*shown_splash());
        });
        return show_splash(oauth, shell->bus(), desktop, kQuick);
    }
    // One sign-in that fails; the status line it left, then on offline.
    QString failed_sign_in_status() {
        QString status;
        run_splash([&](SplashScreen& s) {
            s.login_btn_->click();
            // The button is disabled while a sign-in runs, so its coming back marks the end of the
            // attempt. The limit of 20 s leaves ample room for the 2 s callback wait.
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.login_btn_->isEnabled(); }, 20000));
            // The text is copied out here, before the offline click below ends the splash and its
            // widgets can no longer be read.
            status = s.status_->text();
            s.offline_btn_->click();
        });
        return status;
    }

    // Declared first, so it is in place before the members below are built and goes after them;
    // the shell takes its folder from it.
    test::ScopedHome home;
    fake::FakeService fake;
    std::shared_ptr<fake::OAuthRoutes> routes;
    test::SimulatedBrowser browser;
    std::unique_ptr<test::ShellServices> shell;
    std::shared_ptr<auth::OAuthClient> oauth;
    platform::FakeDesktopShell desktop;
    test::LogCapture logs;
};

TEST_F(SplashTest, EndsAsTheUserChose) {
    struct Case {
        const char* name;
        fake::AuthorizeMode mode;
        std::function<void(SplashScreen&)> act;
        // The value show_splash must return: true for both endings by the cross, false for going
        // offline and for an approved sign-in.
        bool closed;
        const char* line;
    };
    const Case cases[] = {
        {"offline at once", fake::AuthorizeMode::approve, [](SplashScreen& s) { s.offline_btn_->click(); },
         false, "[Vardant.App] Auth: offline"},
        {"cross", fake::AuthorizeMode::approve, [](SplashScreen& s) { s.close_btn_->click(); }, true,
         "[Vardant.App] User closed splash — exiting"},
        {"approved sign-in", fake::AuthorizeMode::approve, [](SplashScreen& s) { s.login_btn_->click(); },
         false, "[Vardant.App] Auth: authenticated"},
        {"closed while the browser step is pending", fake::AuthorizeMode::no_redirect,
         [this](SplashScreen& s) {
             s.login_btn_->click();
             // Once the browser has been asked to open a page the sign-in is truly under way, so
             // the cross is pressed in the middle of it and not before it began.
             ASSERT_TRUE(QTest::qWaitFor([this] { return !browser.opened().empty(); }));
             s.close_btn_->click();
         },
         true, "[Vardant.App] User closed splash — exiting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        routes->set_authorize_mode(c.mode);
        EXPECT_EQ(run_splash(c.act), c.closed);
        EXPECT_TRUE(logs.contains(c.line)) << testing::PrintToString(logs.lines());
        EXPECT_EQ(shown_splash(), nullptr);
    }
}

TEST_F(SplashTest, FailedSignInsShowTheirReasonAndLeaveTheButtonUsable) {
    routes->set_authorize_mode(fake::AuthorizeMode::deny);
    std::vector<std::pair<QString, QString>> seen;  // status text and style, per attempt
    bool usable = true;
    const bool closed = run_splash([&](SplashScreen& s) {
        // The second round shows that a failure leaves the splash ready for another try: the
        // button disables again and the waiting text replaces the old error.
        for (int attempt = 0; attempt < 2; ++attempt) {
            s.login_btn_->click();
            EXPECT_FALSE(s.login_btn_->isEnabled());
            EXPECT_EQ(s.status_->text(), "Complete login in your browser");
            ASSERT_TRUE(QTest::qWaitFor([&] { return s.login_btn_->isEnabled(); }, 20000));
            seen.emplace_back(s.status_->text(), s.status_->styleSheet());
            // Gathered with &=, so one bad attempt is enough to leave the flag false.
            usable &= s.login_btn_->text() == "Log in with Vardant" && s.status_->isVisible();
        }
        s.offline_btn_->click();
    });
    EXPECT_FALSE(closed);
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& [text, style] : seen) {
        // The first line is the general one; the second carries the reason, here the error code
        // the service answers with in deny mode.
        EXPECT_EQ(text, "Login failed — check logs for details\nLogin failed: access_denied");
        EXPECT_TRUE(style.contains("#ff6b6b"));
    }
    EXPECT_TRUE(usable);
}

TEST_F(SplashTest, WithoutABrowserTheSignInEndsAtOnceAndSaysWhy) {
    test::BrowserOptions no_browser;
    no_browser.opens = false;
    browser.set_options(no_browser);
    EXPECT_EQ(failed_sign_in_status(), "Login failed — check logs for details\nNo browser could be opened");
    // This line would be logged after the callback wait, so its absence shows that the sign-in did
    // not sit through those 2 s.
    EXPECT_FALSE(logs.contains("[Vardant.Auth] Login timed out or no code received"));
    EXPECT_TRUE(fake.requests_to("GET", "/api/oauth/authorize").empty());
}

TEST_F(SplashTest, TakenRedirectPortShowsTheErrorText) {
    // Port 0 lets the system pick a free port. The listener lives to the end of the test, so the
    // port is still taken when the client tries to listen on it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    shell->config().set_oauth_redirect_port(taken.serverPort());
    const QString status = failed_sign_in_status();
    EXPECT_FALSE(status.isEmpty());
    // The exact error text is left open; it only has to say more than the general line.
    EXPECT_NE(status, "Login failed — check logs for details");
}

TEST_F(SplashTest, FailureAfterTheSplashIsGoneIsDropped) {
    routes->set_authorize_mode(fake::AuthorizeMode::deny);
    EXPECT_FALSE(run_splash([](SplashScreen& s) {
        s.login_btn_->click();
        // Going offline ends the splash while the login thread is still working, so its failure
        // arrives with no splash to show it.
        s.offline_btn_->click();
    }));
    ASSERT_TRUE(QTest::qWaitFor(no_login_thread, 20000));
    QCoreApplication::processEvents();  // delivers the late report, which must find no splash
    EXPECT_EQ(shown_splash(), nullptr);
}

TEST(SplashLook, CentredRevealedDraggableFromTheTopAndRounded) {
    test::ScopedHome home;
    SplashScreen splash(kQuick);
    splash.show_centred();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    // A 400 by 500 window centred on a 1920 by 1080 screen: (1920 - 400) / 2 = 760 and (1080 -
    // 500) / 2 = 290.
    EXPECT_EQ(splash.pos(), QPoint(760, 290));
    // The end state of the reveal; the pixel checks further down need the buttons at full opacity.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return splash.spacer_->height() == 40 && splash.buttons_opacity_->opacity() == 1.0; }));

    struct Case {
        const char* name;
        QPoint press;
        bool drags;
    };
    // The two spots that must not drag are taken from the live layout, so they follow the widgets;
    // this needs the reveal to have finished.
    const Case cases[] = {
        {"above the logo", {200, 100}, true},
        {"on the title", {200, splash.findChild<QLabel*>("splashTitle")->geometry().center().y()}, false},
        {"on the buttons", {200, splash.offline_btn_->mapTo(&splash, QPoint(5, 5)).y()}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the window back, so that a drag in one case does not shift the start of the next.
        splash.move(760, 290);
        QTest::mousePress(&splash, Qt::LeftButton, {}, c.press);
        // Built by hand to carry the left button as held and a global position that matches the
        // local one. The button argument is NoButton because a move changes no button.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.press + QPoint(30, 20)),
                         QPointF(splash.mapToGlobal(c.press + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(&splash, &move);
        QTest::mouseRelease(&splash, Qt::LeftButton, {}, c.press + QPoint(30, 20));
        // A drag moves the window by the pointer's way: 760 + 30 = 790 and 290 + 20 = 310.
        EXPECT_EQ(splash.pos(), c.drags ? QPoint(790, 310) : QPoint(760, 290));
    }

    const QImage image = splash.grab().toImage();
    EXPECT_EQ(image.size(), QSize(400, 500));
    // The outermost corner pixel is fully transparent because of the rounding, while a spot 12 px
    // in and 20 px above the bottom is solid.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(test::hex_at(image, 12, 480), "#222222");
    EXPECT_EQ(qAlpha(image.pixel(12, 480)), 255);
}

}  // namespace
}  // namespace vardant::app
