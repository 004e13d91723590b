// The windowed start-up in process: its early ends, the offline path to the
// main window, and the shutdown order after a tray Quit or an interrupt,
// including a failing step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include <QThread>
#include "client/app/windowed_startup.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/platform/file_system.h"
#include "client/platform/stop_signal.h"
#include "client/ui/dialogs/tos_dialog.h"
#include "client/ui/page_base.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/support/fake_wiring.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/ui/window_harness.h"

namespace vardant::app {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Serves as the dashboard page in FailingStepIsLoggedAndTheRestStillRun, where its exception makes
// the "window" shutdown step fail.
class ThrowingPage : public ui::PageBase {
public:
    using ui::PageBase::PageBase;
    void cleanup() override { throw std::runtime_error("page boom"); }
};

// Runs WindowedStartup inside the test process with fakes for the tray, desktop shell, URL opener
// and workers. Shutdown steps and the fakes write to one journal, so a test can check their order
// against each other. A test adjusts the settings, `seams` or `ui_wiring` first and then calls
// run(), which blocks until the start-up returns its status.
class WindowedStartupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    WindowedStartupTest() {
        std::filesystem::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        test::ShellServicesOptions options;
        options.folder = temp.path();
        shell = std::make_unique<test::ShellServices>(options);
        // By default the terms count as accepted and the run goes straight to the splash; tests of
        // the terms dialog set "0.9" or an empty version instead.
        shell->config().set_tos_accepted_version("1.0");
        seams.credentials = &shell->credentials();
        seams.url_opener = &opener;
        seams.desktop_shell = &desktop;
        // The start-up owns the tray; the fixture keeps only a plain pointer to trigger menu
        // actions and read messages, so it must not be used once the run has ended.
        seams.make_tray = [this] {
            auto tray = std::make_unique<test::FakeTray>();
            this->tray = tray.get();
            return tray;
        };
        // Step names go into the journal the fake workers also write to, which puts both in one
        // sequence.
        seams.on_shutdown_step = [this](const std::string& step) {
            fakes.journal->add(step);
            // The window and its tray still exist at the last step.
            if (step == "timer cancelled" && tray) {
                // Copied as strings here because the tray is gone by the time the test checks
                // them.
                for (const auto& message : tray->messages()) tray_texts.push_back(message.text.toStdString());
            }
        };
        // One millisecond for each splash timing keeps the tests from waiting on animations.
        seams.timing.splash = {1ms, 1ms, 1ms, 1ms};
        ui_wiring = test::fake_page_wiring(fakes.journal);
    }
    // The variable belongs to the whole process, so it is cleared before the next test, and before
    // `temp` removes the folder it names.
    ~WindowedStartupTest() override { ::unsetenv("XDG_RUNTIME_DIR"); }

    // Runs the start-up; `drive` is called every few milliseconds from the event loops.
    int run(std::function<void()> drive) {
        // startup.run() does not return until the run is over, so the test acts from a timer. Its
        // timeouts also arrive in nested event loops, which lets `drive` reach a modal dialog
        // before the main window exists. `drive` must therefore cope with being called many times
        // and in any phase.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, drive);
        driver.start(5);
        wiring_copy = fakes.wiring();
        WindowedStartup startup(shell->services(), shell->config_path(), false, wiring_copy, ui_wiring,
                                seams);
        // Lets `drive` look at the running start-up. It is reset before `startup` leaves scope, so
        // the callbacks test it for null.
        current = &startup;
        const int status = startup.run();
        current = nullptr;
        return status;
    }

    // Goes on offline at the splash; `then` once the main window shows.
    std::function<void()> offline_then(std::function<void()> then) {
        return [this, then] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* splash = qobject_cast<ui::SplashScreen*>(widget); splash && splash->isVisible()) {
                    splash->offline_btn_->click();
                    // Leaves the loop at once, since the click may change the set of top-level
                    // windows this list was taken from. The main window is looked for on a later
                    // tick.
                    return;
                }
            }
            if (current && current->main_window() && current->main_window()->isVisible() && !done) {
                // Set before the call, so `then` runs once even if it spins an event loop in which
                // the timer fires again.
                done = true;
                then();
            }
        };
    }

    // Drops what start-up wrote to the journal: `started` stays true from the first "timer
    // started" on, so "uploader.start", "timer started", "server" gives "timer started", "server".
    std::vector<std::string> shutdown_entries() {
        std::vector<std::string> entries;
        bool started = false;
        for (const auto& entry : fakes.journal->entries()) {
            started |= entry == "timer started";
            if (started) entries.push_back(entry);
        }
        return entries;
    }

    test::ScopedHome home;
    test::TempDir temp;
    std::filesystem::path runtime = temp.path() / "runtime";
    std::unique_ptr<test::ShellServices> shell;
    test::FakeWiring fakes;
    AppWiring wiring_copy;
    ui::UiWiring ui_wiring;
    platform::RecordingUrlOpener opener;
    platform::FakeDesktopShell desktop;
    // Not owned; set by the make_tray seam.
    test::FakeTray* tray = nullptr;
    WindowedSeams seams;
    WindowedStartup* current = nullptr;
    bool done = false;
    std::vector<std::string> tray_texts;
    test::LogCapture logs;
};

TEST_F(WindowedStartupTest, DeclinedTermsEndTheRunWithNothingMade) {
    shell->config().set_tos_accepted_version("0.9");
    // Puts "0.9" on disk first, so the later comparison is against a real file that accepting the
    // terms would have changed.
    save_config(shell->config(), shell->config_path());
    const std::string before = platform::read_file_bytes(shell->config_path());
    const int status = run([] {
        // Before the dialog opens there is no active modal widget, the cast gives null and the
        // tick does nothing.
        if (auto* terms = qobject_cast<ui::TosDialog*>(QApplication::activeModalWidget())) terms->reject();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(shell->services().database().is_closed());
    EXPECT_EQ(platform::read_file_bytes(shell->config_path()), before);
    // Declining comes before any worker or client is created, so both must still be absent while
    // the database has been closed.
    EXPECT_TRUE(fakes.workers.empty());
    EXPECT_FALSE(shell->services().has_vardant_client());
}

TEST_F(WindowedStartupTest, TheTaskbarIdentityComesFirstAndEachFramelessWindowAsksForItsShadow) {
    std::vector<std::string> at_splash;
    const int status = run([this, &at_splash] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<ui::SplashScreen*>(widget); splash && splash->isVisible()) {
                // Taken before the click, while the splash is the only frameless window shown, so
                // the list holds the identity call and a single shadow request.
                at_splash = desktop.calls();
                splash->offline_btn_->click();
                return;
            }
        }
        if (current && current->main_window() && current->main_window()->isVisible() && !done) {
            done = true;
            tray->menu_action("Quit")->trigger();
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(at_splash,
              (std::vector<std::string>{"set_app_user_model_id Vardant.Client.1", "extend_frame_shadow"}));
    const std::vector<std::string> calls = desktop.calls();
    ASSERT_GE(calls.size(), 3u);
    // Entries 0 and 1 are those already seen at the splash, so the next shadow request is the one
    // made after it.
    EXPECT_EQ(calls[2], "extend_frame_shadow") << "the main window's";
}

TEST_F(WindowedStartupTest, WhatStartUpHadToTellIsShownBeforeTheTerms) {
    shell->config().set_tos_accepted_version("");
    // Queued before run(), as a notice gathered while the services were being set up would be.
    shell->services().add_startup_notice({"Settings Not Read", "It was kept unchanged as c.json.unreadable"});
    test::ScriptedDialogPort dialogs;
    bool terms_were_open = false;
    dialogs.set_box_hook([&](const test::BoxCall&) {
        // Checked at the moment a box is shown; `|=` keeps a single true, so one box over an open
        // terms dialog is enough to fail the test.
        terms_were_open |= qobject_cast<ui::TosDialog*>(QApplication::activeModalWidget()) != nullptr;
    });
    seams.dialogs = &dialogs;
    const int status = run([] {
        if (auto* terms = qobject_cast<ui::TosDialog*>(QApplication::activeModalWidget())) terms->reject();
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    EXPECT_EQ(dialogs.boxes()[0].kind, "warning");
    EXPECT_EQ(dialogs.boxes()[0].title, "Settings Not Read");
    EXPECT_EQ(dialogs.boxes()[0].text, "It was kept unchanged as c.json.unreadable");
    EXPECT_FALSE(terms_were_open);
}

TEST_F(WindowedStartupTest, AcceptedTermsAreSavedBeforeTheSplash) {
    shell->config().set_tos_accepted_version("");
    std::string saved_at_splash;
    const int status = run([&] {
        // One callback serves both stages: early ticks accept the terms, later ones find the
        // splash.
        if (auto* terms = qobject_cast<ui::TosDialog*>(QApplication::activeModalWidget())) terms->accept();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* splash = qobject_cast<ui::SplashScreen*>(widget); splash && splash->isVisible()) {
                // The file is read while the splash is up and before it is closed, so a save made
                // only at exit would not be found here.
                saved_at_splash = platform::read_file_bytes(shell->config_path());
                splash->close_btn_->click();
            }
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(saved_at_splash.find(R"("tos_accepted_version": "1.0")"), std::string::npos);
    EXPECT_TRUE(shell->services().database().is_closed());
    EXPECT_TRUE(logs.contains("[Vardant.App] User closed splash — exiting"));
}

TEST_F(WindowedStartupTest, AnotherCopyIsAskedToComeForward) {
    // Holds the single-instance address in this same process, under the fixture's runtime folder,
    // so the start-up finds it taken.
    SingleInstanceServer running;
    ASSERT_TRUE(running.listen(single_instance_address()));
    int requests = 0;
    running.serve_requests([&] { ++requests; });
    // Nothing drives this run; it has to end by itself on finding the other server.
    EXPECT_EQ(run([] {}), 0);
    EXPECT_TRUE(logs.contains("[Vardant.App] Another instance is running — requesting foreground"));
    EXPECT_TRUE(shell->services().database().is_closed());
    // The request is delivered through the event loop, which may not have turned since the run
    // ended, so the wait keeps processing events.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }));
}

class ShutdownOrder : public WindowedStartupTest, public ::testing::WithParamInterface<bool> {};

// Tray Quit (false) and an interrupt (true) end the run the same way.
TEST_P(ShutdownOrder, FollowsTheFixedOrderAfterTheOfflinePath) {
    const bool interrupt = GetParam();
    int auth_events = 0;
    bool window_shown_first = true;
    Subscription auth(shell->bus(), auth_state_changed_event, [&](const AuthState& state) {
        ++auth_events;
        // `&=` keeps a single false: every auth event must be unauthenticated and come with the
        // main window visible. As the flag starts out true, the count of 1 checked below is what
        // proves that an event came at all.
        window_shown_first &=
            !state.authenticated && current && current->main_window() && current->main_window()->isVisible();
    });
    const int status = run(offline_then([&] {
        if (interrupt) {
            // Raised once, after the main window shows, where one interrupt is enough for an
            // orderly end with status 0.
            platform::StopSignal::install().raise_for_tests();
        } else {
            tray->menu_action("Quit")->trigger();
        }
    }));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(auth_events, 1);
    EXPECT_TRUE(window_shown_first);
    // ElementsAre allows no extra or missing entry. A step's name is written before its work is
    // done, so "dashboard.cleanup" follows "window" and the five ".stop" entries follow "workers".
    EXPECT_THAT(
        shutdown_entries(),
        ElementsAre("timer started", "server", "window", "dashboard.cleanup", "overlays", "vardant_client",
                    "data_client", "workers", "uploader.stop", "receiver.stop", "watcher.stop", "ocr.stop",
                    "hotkeys.stop", "updates.stop", "database", "timer cancelled"));
    EXPECT_TRUE(shell->services().database().is_closed());
    // Quitting closes the windows first; the main window must not take that for a close to the tray.
    EXPECT_THAT(tray_texts,
                ::testing::Not(::testing::Contains(::testing::HasSubstr("Running in background"))));
    // The screen reader's runner journals no start of its own.
    EXPECT_THAT(
        fakes.journal->ending_with(".start"),
        ElementsAre("uploader.start", "receiver.start", "watcher.start", "hotkeys.start", "updates.start"));
}

// Bool() runs the test with false and with true.
INSTANTIATE_TEST_SUITE_P(QuitOrInterrupt, ShutdownOrder, ::testing::Bool());

TEST_F(WindowedStartupTest, FailingStepIsLoggedAndTheRestStillRun) {
    // Replaces the fake dashboard before run() builds the main window; the page is handed its
    // parent, which deletes it in Qt's usual way.
    ui_wiring.pages[ui::PAGE_DASHBOARD] = [](const ui::PageContext&, QWidget* parent) -> QWidget* {
        return new ThrowingPage(parent);
    };
    const int status = run(offline_then([this] { tray->menu_action("Quit")->trigger(); }));
    // The failure shows in the exit status, though the later steps still close the database and
    // cancel the timer.
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(logs.contains("[Vardant.App] Shutdown step window failed: page boom"))
        << testing::PrintToString(logs.lines());
    EXPECT_TRUE(shell->services().database().is_closed());
    EXPECT_EQ(shutdown_entries().back(), "timer cancelled");
}

TEST_F(WindowedStartupTest, BlockedShutdownIsEndedByTheForcedExit) {
    // This style starts the test binary afresh for the death test instead of carrying on from a
    // bare fork, which matters in a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. The hotkeys worker hangs in its stop, so the forced
    // exit must strike after 200 ms with status 1; had run() returned, _Exit(0) would give the
    // wrong status. The message is matched against stderr, hence the redirection of stdout.
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the log goes to stdout
            fakes.behaviour["hotkeys"].block_in_stop = true;
            seams.timing.forced_exit = 200ms;
            run(offline_then([this] { tray->menu_action("Quit")->trigger(); }));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Shutdown timed out, forcing exit");
}

// Stands for the overlay layer and records its stop() in the journal. It shares ownership of the
// journal, so it can write for as long as it lives.
class JournalingOverlays final : public ui::OverlayControl {
public:
    explicit JournalingOverlays(std::shared_ptr<test::Journal> journal) : journal_(std::move(journal)) {}
    bool game_focused() const override { return false; }
    void stop() override { journal_->add("overlay.stop"); }

private:
    std::shared_ptr<test::Journal> journal_;
};

// Stored tokens sign the user in: no splash, the refresh runs in the
// background, and the overlay layer is made after the workers on the run's one
// services object, its overlays on the first turn of the event loop.
TEST(WindowedStartupSignedIn, RefreshesInTheBackgroundAndMakesOverlaysAfterTheWorkers) {
    test::ScopedHome home;
    test::TempDir temp;
    const auto runtime = temp.path() / "runtime";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    fake::FakeService fake;
    fake.start();
    auto routes = fake::add_oauth_routes(fake);
    // The same token is given to the shell below as the stored one, so the fake service recognises
    // it.
    fake.add_token("stored-token");
    test::ShellServicesOptions options;
    options.folder = temp.path();
    options.site_base = fake.site_base();
    options.api_base = fake.public_base();
    options.signed_in_token = "stored-token";
    test::ShellServices shell(options);
    shell.config().set_tos_accepted_version("1.0");

    test::FakeWiring fakes;
    const AppWiring wiring = fakes.wiring();
    ui::UiWiring ui_wiring = test::fake_page_wiring(fakes.journal);
    AppServices* seen_services = nullptr;
    bool clients_ready = false;
    ui_wiring.overlay_manager = [&](AppServices& services) -> std::shared_ptr<ui::OverlayControl> {
        fakes.journal->add("overlay_manager");
        seen_services = &services;
        // Read inside the factory, since what counts is that the three clients exist when the
        // overlay layer is made, not at the end of the run.
        clients_ready =
            services.has_vardant_client() && services.has_data_client() && services.has_oauth_client();
        return std::make_shared<JournalingOverlays>(fakes.journal);
    };
    int loop_level = 0;
    const ui::OverlayContext* context = nullptr;
    ui_wiring.create_overlays = [&](const ui::OverlayContext& given) {
        fakes.journal->add("create_overlays");
        // loopLevel() is 0 outside an event loop, so a value of at least 1 shows that the call
        // came from a running loop and not straight from start-up code.
        loop_level = QThread::currentThread()->loopLevel();
        context = &given;
        // Quitting is put off to a later turn so that the start-up can finish this call first; it
        // is also what ends the run, as no one presses Quit here.
        QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    };
    platform::RecordingUrlOpener opener;
    platform::FakeDesktopShell desktop;
    WindowedSeams seams;
    seams.credentials = &shell.credentials();
    seams.url_opener = &opener;
    seams.desktop_shell = &desktop;
    seams.make_tray = [] { return std::make_unique<test::FakeTray>(); };
    bool splash_seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Visibility is not asked for: a splash that merely exists on any tick sets the flag for
        // good.
        for (QWidget* widget : QApplication::topLevelWidgets())
            splash_seen |= qobject_cast<ui::SplashScreen*>(widget) != nullptr;
    });
    watch.start(1);
    WindowedStartup startup(shell.services(), shell.config_path(), false, wiring, ui_wiring, seams);
    EXPECT_EQ(startup.run(), 0);

    EXPECT_FALSE(splash_seen);
    EXPECT_EQ(seen_services, &shell.services());
    EXPECT_TRUE(clients_ready);
    EXPECT_GE(loop_level, 1);
    ASSERT_NE(context, nullptr);
    // `startup` is still in scope here, after run() has returned, when the context it passed is
    // looked at. Comparing addresses shows that the very same objects were handed on, not equal
    // copies.
    EXPECT_EQ(&context->services, &shell.services());
    EXPECT_EQ(&context->url_opener, &opener);
    // Checks presence only, in any order and with other entries allowed; the order is checked
    // below.
    EXPECT_THAT(fakes.journal->entries(),
                ::testing::IsSupersetOf({"uploader.start", "watcher.signed_in", "updates.start",
                                         "overlay_manager", "create_overlays", "overlay.stop"}));
    const auto entries = fakes.journal->entries();
    const auto at = [&](const char* entry) {
        // Gives the position of the first match, or the journal's length when there is none. A
        // missing entry would thus pass as the later one, which the presence check above rules out
        // for the names used here.
        return std::find(entries.begin(), entries.end(), entry) - entries.begin();
    };
    EXPECT_LT(at("updates.start"), at("overlay_manager"));
    EXPECT_LT(at("overlay_manager"), at("create_overlays"));
    // The refresh runs in the background and may reach the service after the run has ended, so up
    // to 20 seconds are allowed before the service is stopped.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !fake.requests_to("GET", "/api/oauth/userinfo").empty(); }, 20000));
    ::unsetenv("XDG_RUNTIME_DIR");
    fake.stop();
}

}  // namespace
}  // namespace vardant::app
