// The main window's side of the self-update: when the announcement shows, the
// reminder and dismissal kept in the settings, the dialog's buttons, the apply
// request, and the tray warning of failing checks.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/platform/file_system.h"
#include "client/ui/outside_text.h"
#include "client/ui/shell/status_bar.h"
#include "client/ui/shell/title_bar.h"
#include "client/ui/shell/update_flow_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/window_harness.h"
#include "tests/updater/updater_test_support.h"

namespace vardant::ui {
namespace {

using namespace std::chrono;

// Noon UTC on 1 June 2026. The fixture sets the fake clock to this moment, so the reminder times
// and timer intervals expected below are exact distances from it: 14:00 UTC is 7200000 ms away.
const system_clock::time_point kNow = sys_days{2026y / 6 / 1} + 12h;

// Version 1.1.0 offered to a 1.0.0 install. The dismissal cases and the expected tray text and
// tooltip rely on this 1.1.0.
updater::UpdateAvailable offered_update() {
    updater::UpdateAvailable update;
    update.version = "1.1.0";
    update.current_version = "1.0.0";
    return update;
}

// Runs `act` on the modal dialog of type T once it shows, from the event loop.
template <class T>
void answer_modal(std::function<void(T&)> act) {
    // Has to be queued before the call that opens the dialog, because that call blocks in the
    // dialog's own event loop and this callback runs inside it. `act` is copied into the timer's
    // lambda, but whatever it captures by reference must live until the dialog closes. A failed
    // ASSERT here leaves the lambda, not the test.
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(
            QTest::qWaitFor([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; }));
        act(*qobject_cast<T*>(QApplication::activeModalWidget()));
    });
}

// Compares the whole caption, so the texts passed by the tests must match the dialog's buttons
// exactly. Returns null when no button under `root` carries the text.
QPushButton* button_of(QWidget& root, const QString& text) {
    for (auto* button : root.findChildren<QPushButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

class UpdateFlowTest : public ::testing::Test {
protected:
    // Runs once per suite. The checker fixture below inherits it, so log::init is called a second
    // time when both suites run in one process.
    static void SetUpTestSuite() { log::init(true); }

    UpdateFlowTest() {
        // Set before a window exists, since a window works out its reminder interval as early as
        // its first show.
        harness.shell->fake_clock().set_utc(kNow);
        applies = Subscription(harness.shell->bus(), updater::update_apply_event, [this] { ++apply_count; });
    }

    // Uses EXPECT because an ASSERT cannot return from a function with a result. The reference
    // dies with harness.window, so take a new one after each reset.
    MainWindow& open_window() {
        harness.make_window();
        EXPECT_TRUE(harness.show_window());
        return *harness.window;
    }
    // isVisibleTo asks whether the button would show if the window did, so the answer depends on
    // the button's own state and not on the window being on screen.
    bool indicator_shown() {
        return harness.window->title_bar_->update_btn_->isVisibleTo(harness.window.get());
    }
    AppConfig& config() { return harness.shell->config(); }
    // Reads the file's bytes instead of the config object, so a match proves that the change was
    // saved and not just held in memory.
    std::string saved_settings() { return platform::read_file_bytes(harness.shell->config_path()); }

    test::WindowHarness harness;
    int apply_count = 0;
    // Declared last and so destroyed first, while the bus inside `harness` and the counter its
    // handler raises still exist.
    Subscription applies;
};

TEST_F(UpdateFlowTest, AnnouncementShowsUnlessDismissedOrHeldBackByAFutureReminder) {
    struct Case {
        const char* dismissed;
        std::string remind_at;
        bool shown;
        int timer_ms;  // 0: not running
    };
    // A dismissal hides the very version offered: 1.1.0 does, 1.0.9 does not. A reminder holds the
    // announcement back while it lies ahead; 16:00+02:00 is 14:00 UTC, again two hours away. Past
    // or unreadable values count as no reminder. The 2099 date is over 72 years off, more
    // milliseconds than an int holds, so the interval is capped at the largest int, 2147483647.
    const Case cases[] = {
        {"", "", true, 0},
        {"1.1.0", "", false, 0},
        {"1.0.9", "", true, 0},
        {"", "2026-06-01T14:00:00.000000+00:00", false, 7200000},
        {"", "2026-06-01T16:00:00+02:00", false, 7200000},
        {"", "2026-06-01T11:59:59Z", true, 0},
        {"", "2026-01-01T00:00:00", true, 0},  // no offset: does not read
        {"", "garbage", true, 0},
        {"", "2026-06-01 14:00:00+00:00", true, 0},  // not the stored shape
        {"", "2099-01-01T00:00:00+00:00", false, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dismissed) + " / " + c.remind_at);
        // The previous window goes first, so it cannot react to this round's signal. The settings
        // have to be in place before the next window opens, because its first show already arms
        // the timer.
        harness.window.reset();
        config().set_update_dismissed_version(c.dismissed);
        config().set_update_remind_at(c.remind_at);
        MainWindow& window = open_window();
        EXPECT_EQ(window.remind_timer_->isActive(), c.timer_ms != 0);  // armed at first show already
        // Stopped so that an active timer after the signal shows that the announcement armed it
        // again, not that it was still running from the first show.
        window.remind_timer_->stop();
        emit harness.shell->app_signals().update_available(offered_update());
        EXPECT_EQ(indicator_shown(), c.shown);
        EXPECT_EQ(window.remind_timer_->isActive(), c.timer_ms != 0);
        if (c.timer_ms) {
            EXPECT_EQ(window.remind_timer_->interval(), c.timer_ms);
        }
        // Fetched again in each round, after the window is made. The exact counts below need a
        // tray that holds no message from an earlier round.
        test::FakeTray* tray = harness.tray;
        ASSERT_NE(tray, nullptr);
        if (c.shown) {
            ASSERT_EQ(tray->messages().size(), 1u);
            EXPECT_EQ(tray->messages()[0].title, "Update Available");
            EXPECT_EQ(tray->messages()[0].text, "Vardant v1.1.0 is ready to install.");
            EXPECT_EQ(tray->messages()[0].duration_ms, 8000);
            EXPECT_EQ(window.title_bar_->update_btn_->toolTip(), plain_tooltip("Update available: v1.1.0"));
        } else {
            EXPECT_TRUE(tray->messages().empty());
        }
    }
}

TEST_F(UpdateFlowTest, RemindLaterHoldsTheAnnouncementAcrossARestartUntilTheReminderFires) {
    MainWindow& first = open_window();
    emit harness.shell->app_signals().update_available(offered_update());
    ASSERT_TRUE(indicator_shown());
    // The click closes the dialog, which lets on_update_icon_clicked() return; the stored reminder
    // can then be checked at once.
    answer_modal<UpdateDialog>([](UpdateDialog& dialog) { button_of(dialog, "Remind Later")->click(); });
    first.on_update_icon_clicked();

    const std::string stored = config().update_remind_at();
    // Checks the text's shape apart from the formatting helper used below: six fraction digits and
    // a +00:00 offset, here 2026-06-01T18:00:00.000000+00:00.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}\+00:00$)")
                    .match(QString::fromStdString(stored))
                    .hasMatch())
        << stored;
    EXPECT_EQ(stored, format_utc_isoformat(kNow + 6h, true));
    EXPECT_NE(saved_settings().find(stored), std::string::npos);
    // Six hours: 6 * 3600 * 1000 ms.
    EXPECT_EQ(first.remind_timer_->interval(), 21600000);
    EXPECT_FALSE(indicator_shown());

    // A new run two hours later on the same settings.
    harness.window.reset();
    harness.shell->fake_clock().set_utc(kNow + 2h);
    MainWindow& second = open_window();
    emit harness.shell->app_signals().update_available(offered_update());
    EXPECT_FALSE(indicator_shown());
    // The reminder stays at 18:00 and the clock now reads 14:00, so four hours remain: 4 * 3600 *
    // 1000 ms. The wait continues across the restart and does not begin again at six hours.
    EXPECT_EQ(second.remind_timer_->interval(), 14400000);
    EXPECT_TRUE(harness.tray->messages().empty());
    // The timer runs on real time, not on the fake clock, so it is restarted with zero to fire on
    // the next pass of the event loop. The clock still reads 14:00, before the stored 18:00, so
    // the timeout itself has to clear the reminder and show the announcement without comparing
    // times again.
    second.remind_timer_->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator_shown(); }));
    EXPECT_EQ(harness.tray->messages().size(), 1u);
    EXPECT_EQ(config().update_remind_at(), "");
    // Matches the saved JSON literally, including the one space after the colon; another output
    // style would fail here.
    EXPECT_NE(saved_settings().find(R"("update_remind_at": "")"), std::string::npos);
}

TEST_F(UpdateFlowTest, DismissKeepsTheVersionAndDropsTheReminder) {
    config().set_update_remind_at("2026-06-01T14:00:00.000000+00:00");
    MainWindow& window = open_window();
    window.remind_timer_->stop();
    // Moved from 14:00 to 11:00, an hour before the clock's noon. The announcement is no longer
    // held back, yet the setting is not empty, so finding it empty later shows that Dismiss
    // cleared it.
    config().set_update_remind_at("2026-06-01T11:00:00+00:00");
    emit harness.shell->app_signals().update_available(offered_update());
    ASSERT_TRUE(indicator_shown());
    answer_modal<UpdateDialog>([](UpdateDialog& dialog) { button_of(dialog, "Dismiss")->click(); });
    window.on_update_icon_clicked();
    EXPECT_FALSE(indicator_shown());
    EXPECT_EQ(config().update_dismissed_version(), "1.1.0");
    EXPECT_EQ(config().update_remind_at(), "");
    EXPECT_NE(saved_settings().find(R"("update_dismissed_version": "1.1.0")"), std::string::npos);
}

TEST_F(UpdateFlowTest, UpdateNowAppliesOnceTheDownloadIsReadyAlsoAfterTheDialogClosed) {
    MainWindow& window = open_window();
    emit harness.shell->app_signals().update_available(offered_update());
    // Sent before the dialog exists; the dialog can show the progress page only if the window kept
    // this record and passed it on.
    emit harness.shell->app_signals().update_progress({0, 10, "a"});
    answer_modal<UpdateDialog>([](UpdateDialog& dialog) {
        EXPECT_EQ(dialog.current_page(), UpdateDialog::PAGE_PROGRESS);  // the download so far, replayed
        button_of(dialog, "Update Now")->click();
        dialog.close();
    });
    window.on_update_icon_clicked();
    // Update Now has been clicked and the dialog closed, but nothing is ready to apply. The window
    // must remember the request until update_ready arrives.
    EXPECT_EQ(apply_count, 0);
    emit harness.shell->app_signals().update_ready({"1.1.0"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return apply_count > 0; }));
    // Gives the event loop another turn, so that a second apply request still queued would be
    // counted below.
    QTest::qWait(0);
    EXPECT_EQ(apply_count, 1);
}

TEST_F(UpdateFlowTest, RestartQuestionAppliesOnlyOnYes) {
    MainWindow& window = open_window();
    // Filled by the callback and compared after on_update_restart() returns, when the box is
    // closed.
    QString text;
    answer_modal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        EXPECT_EQ(box.windowTitle(), "Update Ready");
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
        box.button(QMessageBox::No)->click();
    });
    window.on_update_restart();
    EXPECT_EQ(apply_count, 0);
    EXPECT_EQ(text,
              "The update has been downloaded and is ready to install.\n\n"
              "The application will close and restart automatically.\nContinue?");
    answer_modal<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
    window.on_update_restart();
    EXPECT_EQ(apply_count, 1);  // at once, not after a delay
}

TEST_F(UpdateFlowTest, CriticalErrorsWarnThroughTheTray) {
    struct Case {
        updater::UpdateError error;
        const char* message;  // null: none
    };
    // The flag decides whether a warning shows, the text what it says: an empty text with the flag
    // set falls back to the general message, and without the flag even a real text stays silent.
    const Case cases[] = {
        {{"Server unreachable", true}, "Server unreachable"},
        {{"", true}, "Update checks are failing. You may need to download the latest version manually."},
        {{"Server unreachable", false}, nullptr},
    };
    open_window();
    // One window serves all cases, so its messages add up. The count goes 1, 2 and stays at 2 for
    // the last case.
    std::size_t before = 0;
    for (const Case& c : cases) {
        emit harness.shell->app_signals().update_error(c.error);
        const auto& messages = harness.tray->messages();
        if (!c.message) {
            EXPECT_EQ(messages.size(), before) << c.error.error;
            continue;
        }
        ASSERT_EQ(messages.size(), before + 1);
        EXPECT_EQ(messages.back().title, "Update Check Failed");
        EXPECT_EQ(messages.back().text, c.message);
        EXPECT_EQ(messages.back().icon, QSystemTrayIcon::Warning);
        EXPECT_EQ(messages.back().duration_ms, 10000);
        before = messages.size();
    }
}

TEST_F(UpdateFlowTest, DialogReplaysTheNewestRecordButTheChangelogViewNever) {
    MainWindow& window = open_window();
    emit harness.shell->app_signals().update_available(offered_update());
    emit harness.shell->app_signals().update_error({"boom", false});
    // The newest of the records, sent after the error, so the dialog must open on progress and not
    // on the error. The index counts from zero: 2 of 10 reads as "File 3 of 10".
    emit harness.shell->app_signals().update_progress({2, 10, "c"});
    QString detail;
    int page = -1;
    answer_modal<UpdateDialog>([&](UpdateDialog& dialog) {
        page = dialog.current_page();
        for (auto* label : dialog.findChildren<QLabel*>()) {
            if (label->text().startsWith("File ")) detail = label->text();
        }
        dialog.close();
    });
    window.on_update_icon_clicked();
    EXPECT_EQ(page, UpdateDialog::PAGE_PROGRESS);
    EXPECT_EQ(detail, "File 3 of 10");

    // The progress record is still there, so landing on the changelog page shows that this view
    // ignores it. `page` still holds PAGE_PROGRESS, so a callback that did not run would fail the
    // check.
    answer_modal<UpdateDialog>([&](UpdateDialog& dialog) {
        page = dialog.current_page();
        EXPECT_EQ(dialog.windowTitle(), "Changelog");
        dialog.close();
    });
    window.open_changelog_dialog();
    EXPECT_EQ(page, UpdateDialog::PAGE_CHANGELOG);
}

TEST_F(UpdateFlowTest, IconWithoutAnAnnouncementOpensNothing) {
    MainWindow& window = open_window();
    window.on_update_icon_clicked();  // would block in the dialog's loop if it opened one
    // Also catches a dialog that opened without blocking, as long as it is a child of the window.
    EXPECT_EQ(window.findChild<UpdateDialog*>(), nullptr);
}

// The same window with the updater itself checking the fake service: the
// installed copy is release 1.0.0, the service offers 1.1.0 for "linux".
class UpdateFlowWithCheckerTest : public UpdateFlowTest {
protected:
    // The installed copy lives in the temporary directory, so the updater works on it and leaves
    // the fixtures unchanged. The service's address is read after start() and stored before a
    // checker is made.
    UpdateFlowWithCheckerTest() : app_dir(dir / "app"), fake(fake::FakeServiceOptions{dir.path(), false}) {
        test::copy_tree(test::updater_fixtures() / "install-1.0.0", app_dir);
        fake::add_release_routes(fake, test::updater_fixtures() / "releases");
        fake.start();
        config().set_vardant_base_url(fake.site_base() + "/");
    }
    // The checker stops before the service it talks to. It is null when a test made none or has
    // already reset it. The config and bus it was given belong to the base fixture, which is
    // destroyed later.
    ~UpdateFlowWithCheckerTest() override {
        if (checker) checker->stop();
        fake.stop();
    }

    // Call it after open_window(), so that the window is already listening when the announcement
    // comes.
    void start_checker() {
        auto env = test::installed_env(app_dir, spawner, [this] { ++quits; });
        checker = std::make_shared<updater::UpdateChecker>(config(), harness.shell->bus(), std::move(env));
        checker->start();
    }
    bool no_background_message() {
        for (const auto& message : harness.tray->messages()) {
            if (message.text.startsWith("Running in background")) return false;
        }
        return true;
    }

    // Declared first because `app_dir` and `fake` are built from its path; it also outlives them.
    test::TempDir dir;
    std::filesystem::path app_dir;
    fake::FakeService fake;
    platform::FakeDetachedSpawner spawner;
    std::atomic<int> quits{0};
    // Declared last and so destroyed first, before the spawner and the quit counter that its
    // environment uses.
    std::shared_ptr<updater::UpdateChecker> checker;
};

TEST_F(UpdateFlowWithCheckerTest, AnnouncementOfTheServedReleaseReachesTitleBarAndTray) {
    struct Case {
        const char* dismissed;
        bool shown;
    };
    for (const Case c : {Case{"", true}, Case{"1.1.0", false}}) {
        SCOPED_TRACE(c.dismissed);
        config().set_update_dismissed_version(c.dismissed);
        MainWindow& window = open_window();
        // Connected after the window's own slots, so it sees what they made of it.
        std::optional<bool> indicator;
        QString status;
        // Ties the connection to this round. Declared after `indicator` and `status`, it is
        // destroyed before them, which disconnects the lambda while the variables it writes still
        // exist.
        QObject receiver;
        QObject::connect(&harness.shell->app_signals(), &AppSignals::update_available, &receiver,
                         [&](const updater::UpdateAvailable& update) {
                             EXPECT_EQ(update.version, "1.1.0");
                             EXPECT_EQ(update.current_version, "1.0.0");
                             indicator = indicator_shown();
                             // Read inside the slot, because progress of the running download may
                             // change the text by the time the wait below returns.
                             status = window.status_bar_->update_btn_->text();
                         });
        start_checker();
        ASSERT_TRUE(QTest::qWaitFor([&] { return indicator.has_value(); }, 20000));
        EXPECT_EQ(*indicator, c.shown);
        // Expected in both rounds: a dismissed version hides the button and the tray message, but
        // the status bar still reports its download.
        EXPECT_TRUE(status.startsWith("Downloading update (") && status.endsWith(")..."))
            << status.toStdString();
        const auto& messages = harness.tray->messages();
        if (c.shown) {
            EXPECT_EQ(window.title_bar_->update_btn_->toolTip(), plain_tooltip("Update available: v1.1.0"));
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Update Available");
            EXPECT_EQ(messages[0].text, "Vardant v1.1.0 is ready to install.");
            EXPECT_EQ(messages[0].duration_ms, 8000);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        // The checker ends before its window does, and the next round starts a new one with the
        // other dismissal setting.
        checker->stop();
        checker.reset();
        harness.window.reset();
    }
}

TEST_F(UpdateFlowWithCheckerTest, UpdateNowDuringTheDownloadAppliesOnceTheFilesAreStaged) {
    // Holds back one file far longer than the 20 second waits, so the download cannot finish
    // before release_delayed() is called. It is set before the checker starts, so the first
    // request already meets it.
    fake.add_fault(fake::Fault::delayed("GET", "/client/linux/VERSION", minutes(10)));
    open_window();
    start_checker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return indicator_shown(); }, 20000));
    answer_modal<UpdateDialog>([&](UpdateDialog& dialog) {
        button_of(dialog, "Update Now")->click();
        EXPECT_EQ(apply_count, 0);  // the held file is not there yet
        fake.release_delayed();
        // Waits inside the callback, with the dialog still open, so this covers applying under an
        // open dialog; the earlier test covers a closed one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return apply_count > 0; }, 20000));
        dialog.close();
    });
    harness.window->on_update_icon_clicked();

    // The request counted by `apply_count` is only the start: the updater still has to launch its
    // script and ask the application to quit, so the checks below wait for that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quits.load() > 0; }, 20000));
    EXPECT_TRUE(checker->download_complete());
    EXPECT_EQ(apply_count, 1);
    EXPECT_EQ(quits.load(), 1);
    const auto calls = spawner.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Guards the three indexes read below; further arguments may follow and are not checked.
    ASSERT_GE(calls[0].argv.size(), 3u);
    EXPECT_EQ(calls[0].argv[0], "/bin/bash");
    EXPECT_EQ(calls[0].argv[1], (app_dir / "_apply_update.sh").string());
    EXPECT_EQ(calls[0].argv[2], app_dir.string());
    EXPECT_TRUE(no_background_message());
}

}  // namespace
}  // namespace vardant::ui
