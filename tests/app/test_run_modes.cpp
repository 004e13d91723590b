/*
 * Runs the headless, batch and windowed modes inside the test process, with fake workers that
 * write their steps to a shared journal and a log that is captured line by line. RunModes calls
 * run_headless and run_batch_parse directly on services it builds itself. Entry goes through main
 * with an argument list and a settings file, so option handling, settings loading and database
 * opening take part as well. A test sets the fakes' behaviour first, then runs a mode and compares
 * journal, log and exit status. The headless tests end their mode with a real signal to the
 * process, so the stop handler has to be installed before it is sent.
 */
#include "client/app/app.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/crash_handler.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/stop_signal.h"
#include "tests/support/fake_crash_presenter.h"
#include "tests/support/fake_wiring.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace vardant::app {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class RunModes : public ::testing::Test {
protected:
    // gtest calls this once per suite before it builds a fixture object, so logging is set up by
    // the time a LogCapture is constructed.
    static void SetUpTestSuite() { log::init(true); }

    // Keeps the journal's order but drops entries outside these suffixes and prefixes:
    // "hotkeys.stop" and "db.open" pass, "watcher.parse_file" does not.
    std::vector<std::string> lifecycle() const {
        std::vector<std::string> found;
        for (const auto& entry : fakes.journal->entries()) {
            if (entry.ends_with(".create") || entry.ends_with(".start") || entry.ends_with(".stop") ||
                entry.starts_with("db.") || entry.starts_with("watcher.signed")) {
                found.push_back(entry);
            }
        }
        return found;
    }

    // Runs the headless mode on its own thread until the test's signal ended it.
    void run_headless_until(int signal) {
        // Must come before the signal: with the default action, SIGTERM or SIGINT would end the
        // whole test process.
        platform::StopSignal::install();
        const AppWiring wiring = fakes.wiring();
        // The second duration limits the shutdown. 10 s leaves room for an orderly stop, while the
        // blocking test passes 200 ms in order to run into the limit.
        ThreadHandle mode = start_thread("headless", [&] { run_headless(services, wiring, {10ms, 10s}); });
        // The signal waits for this line, which shows that the mode has got as far as running. A
        // failed ASSERT leaves only this helper; the calling test carries on with its own checks.
        ASSERT_TRUE(logs.wait_for("[Vardant.App] Running headless... Press Ctrl+C to stop."));
        ::kill(::getpid(), signal);
        // The thread uses the local wiring by reference, so it has to end before this function
        // returns.
        ASSERT_TRUE(mode.join_for(10s));
    }

    // Members are built in declaration order: home must precede db, which takes its path from it.
    // Destruction runs the other way round, so db goes before home.
    test::ScopedHome home;
    test::LogCapture logs;
    AppConfig config;
    EventBus bus;
    Database db{home.path() / "vardant.db"};
    // Shares db with the tests, which is how they can ask db.is_closed() after a mode has ended.
    AppServices services{config, bus, db, system_clock(), AppPaths::get()};
    test::FakeWiring fakes;
};

TEST_F(RunModes, HeadlessStartsInOrderAndStopsInOrderBeforeClosingTheDatabase) {
    // Runs during the stop of the last worker and notes the database's state at that moment. A
    // check after the run could only tell that it was closed, not when.
    fakes.behaviour["hotkeys"].on_stop = [this] {
        fakes.journal->add(db.is_closed() ? "db.closed" : "db.open");
    };
    run_headless_until(SIGTERM);
    // The watcher learns the sign-in state before it is created, the OCR worker has no start step,
    // and workers stop in the order they were created. "db.open" at the end shows that the
    // database outlasts the last stop.
    EXPECT_THAT(lifecycle(), ElementsAre("watcher.signed_out", "watcher.create", "watcher.start",
                                         "ocr.create", "hotkeys.create", "hotkeys.start", "watcher.stop",
                                         "ocr.stop", "hotkeys.stop", "db.open"));
    EXPECT_TRUE(db.is_closed());
    const auto shutting = logs.find("[Vardant.App] Shutting down...");
    ASSERT_TRUE(shutting.has_value());
    const auto goodbye = logs.find("[Vardant.App] Goodbye");
    ASSERT_TRUE(goodbye.has_value());
    EXPECT_LT(*shutting, *goodbye);
}

// A worker that throws on start never joins the list of running ones, so "watcher.stop" must be
// missing. "hotkeys.stop" is still there because the fake notes the step before it throws, and the
// database is closed in spite of that error.
TEST_F(RunModes, HeadlessNeverStopsAFailedWorkerAndGoesOnPastAFailingStop) {
    fakes.behaviour["watcher"].throw_on_start = true;
    fakes.behaviour["hotkeys"].throw_on_stop = true;
    run_headless_until(SIGINT);
    EXPECT_THAT(fakes.journal->ending_with(".stop"), ElementsAre("ocr.stop", "hotkeys.stop"));
    EXPECT_TRUE(logs.contains("[Vardant.App] Chat watcher failed to start: boom"));
    EXPECT_TRUE(logs.contains("[Vardant.App] Error stopping FakeWorker: boom"));
    EXPECT_TRUE(db.is_closed());
    EXPECT_TRUE(logs.contains("[Vardant.App] Goodbye"));
}

TEST_F(RunModes, HeadlessWithABlockingStopIsEndedWithStatusOne) {
    // This style runs the test binary again for the child instead of only forking, which matters
    // because the statement below starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Only the forced exit yields status 1 together with this text. Should run_headless return by
    // itself, _Exit(0) ends the child with 0 and the expectation fails.
    EXPECT_EXIT(
        {
            // Death tests read stderr; the log goes to stdout.
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            fakes.behaviour["watcher"].block_in_stop = true;
            platform::StopSignal::install();
            start_thread(
                "signal",
                [journal = fakes.journal] {
                    // The hotkeys are the last to start, so by now the watcher whose stop blocks
                    // is running too. The lambda holds its own copy of the journal pointer.
                    if (test::wait_until([&] { return journal->contains("hotkeys.start"); })) {
                        ::kill(::getpid(), SIGTERM);
                    }
                },
                true);
            run_headless(services, fakes.wiring(), {10ms, 200ms});
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "Shutdown timed out, forcing exit");
}

// There is no "watcher.start": the batch mode creates the watcher and calls its parse directly.
// ElementsAre also rejects additional log lines.
TEST_F(RunModes, BatchParsesOnceBetweenItsTwoLines) {
    EXPECT_EQ(run_batch_parse(services, fakes.wiring()), 0);
    EXPECT_THAT(fakes.journal->entries(),
                ElementsAre("watcher.signed_out", "watcher.create", "watcher.parse_file"));
    EXPECT_THAT(logs.lines(), ElementsAre("[Vardant.App] Batch parsing: " + config.chat_log_path(),
                                          "[Vardant.App] Batch parse complete"));
}

// The failure's text is logged in place of the completion line, and the return value changes from
// 0 to 1.
TEST_F(RunModes, ABatchParseThatStoppedEndsWithStatusOneAndItsReason) {
    fakes.behaviour["watcher"].parse_failure = "Database error at line 2001: no such column: skill_name";
    EXPECT_EQ(run_batch_parse(services, fakes.wiring()), 1);
    EXPECT_THAT(logs.lines(),
                ElementsAre("[Vardant.App] Batch parsing: " + config.chat_log_path(),
                            "[Vardant.App] Batch parse failed: Database error at line 2001: no such column: "
                            "skill_name"));
}

// app::main against a settings file in the test's own folder.
class Entry : public RunModes {
protected:
    // What one call of run_gui received. An empty list of these shows that main ended, or chose
    // another mode, before the windowed start-up.
    struct GuiCall {
        std::string config_path;
        bool allow_multiple = false;
    };

    // Points main at its own database, main.db, apart from the fixture's vardant.db. The body may
    // use config_file because member initialisers have already run.
    Entry() {
        test::write_file(config_file, "{\"database_path\": \"" + (home.path() / "main.db").string() + "\"}");
    }

    // Takes args by value so that the program name can go in front. The pointers in argv refer to
    // the strings in args, so args must not change once they are collected: {"--parse"} becomes
    // "vardant", "--parse" with a count of 2.
    int run(std::vector<std::string> args, const AppWiring& wiring) {
        args.insert(args.begin(), "vardant");
        std::vector<const char*> argv;
        for (const auto& arg : args) argv.push_back(arg.c_str());
        return main(static_cast<int>(argv.size()), argv.data(), wiring);
    }

    // The callbacks capture this and write into the fixture's vectors. The given status is what
    // run_gui returns, so a test can follow it out of main.
    AppWiring wiring_with_gui(int status) {
        AppWiring wiring = fakes.wiring();
        wiring.run_gui = [this, status](AppServices& services, const std::string& path, bool multiple) {
            gui_calls.push_back({path, multiple});
            // These services are the ones main built, hiding the fixture's member of the same
            // name. The notices are copied out while the run lasts.
            notices = services.startup_notices();
            services.database().close();  // the windowed start-up owns the database
            return status;
        };
        wiring.show_startup_failure = [this](const std::string& title, const std::string& text) {
            failures.push_back({title, text});
        };
        return wiring;
    }

    std::filesystem::path config_file = home.path() / "c.json";
    std::vector<GuiCall> gui_calls;
    std::vector<StartupNotice> notices;
    std::vector<StartupNotice> failures;
};

// With both flags given, the journal shows a parse and no start. The database line proves that the
// path came from the settings file named by --config.
TEST_F(Entry, BatchWinsOverHeadless) {
    EXPECT_EQ(run({"--parse", "--headless", "--config", config_file.string()}, wiring_with_gui(0)), 0);
    EXPECT_THAT(fakes.journal->entries(),
                ElementsAre("watcher.signed_out", "watcher.create", "watcher.parse_file"));
    EXPECT_TRUE(gui_calls.empty());
    EXPECT_TRUE(logs.contains("[Vardant.App] Database: " + (home.path() / "main.db").string()));
    EXPECT_FALSE(logs.find_containing("Running headless").has_value());
}

// The detour through "sub/.." reaches the same file but is spelled differently, so a tidied path
// would fail the comparison. The folder must exist for the path to resolve. The 7 tells a
// passed-on status from main's own 0 or 1.
TEST_F(Entry, WindowedGetsTheConfigPathAsTypedAndReturnsItsStatus) {
    std::filesystem::create_directories(home.path() / "sub");
    const std::string typed = (home.path() / "sub" / ".." / "c.json").string();
    EXPECT_EQ(run({"--config", typed, "--allow-multiple"}, wiring_with_gui(7)), 7);
    ASSERT_EQ(gui_calls.size(), 1u);
    EXPECT_EQ(gui_calls[0].config_path, typed);
    EXPECT_TRUE(gui_calls[0].allow_multiple);
}

// A default AppWiring holds no factories and no run_gui, so either mode finds its entry empty: the
// watcher's for --parse, the window's for no flag.
TEST_F(Entry, MissingModesEndWithStatusOne) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const std::vector<Case> cases = {
        {{"--parse"}, "[Vardant.App] Chat watcher failed to start: not available in this build"},
        {{}, "[Vardant.App] Windowed mode is not available in this build"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        logs.clear();
        auto args = c.args;
        args.insert(args.end(), {"--config", config_file.string()});
        EXPECT_EQ(run(args, AppWiring{}), 1);
        EXPECT_TRUE(logs.contains(c.line));
    }
}

// The file is valid JSON with a value of the wrong type. Unlike a file that cannot be parsed, this
// ends the run and does not fall back to a backup.
TEST_F(Entry, SettingsThatCannotLoadEndWithStatusOne) {
    test::write_file(config_file, R"({"database_path": 5})");
    // gtest allows one stderr capture at a time, so each CaptureStderr needs its GetCapturedStderr
    // before the next one.
    testing::internal::CaptureStderr();
    const int status = run({"--config", config_file.string()}, wiring_with_gui(0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(logs.find_containing("[Vardant.App] Config load failed: ").has_value());
    EXPECT_THAT(err, HasSubstr("ConfigError: "));
    EXPECT_TRUE(gui_calls.empty());
}

// Each case gives one key a value of the wrong type, and the message must name that key and the
// file so that the user can find the entry.
TEST_F(Entry, WindowedSettingsThatCannotLoadAreShownNamingKeyAndFileBeforeStatusOne) {
    const char* const cases[][2] = {
        {R"({"poll_interval_ms": "fast"})", "poll_interval_ms"},
        {R"({"overlay_opacity": "high"})", "overlay_opacity"},
        {R"({"js_utils_path": 42})", "js_utils_path"},
        {R"({"database_path": ["a"]})", "database_path"},
        {R"({"chat_log_path": {"a": 1}})", "chat_log_path"},
    };
    for (const auto& [settings, key] : cases) {
        SCOPED_TRACE(settings);
        failures.clear();
        logs.clear();
        test::write_file(config_file, settings);
        testing::internal::CaptureStderr();
        const int status = run({"--config", config_file.string()}, wiring_with_gui(0));
        // The text is not needed here, but the call ends the capture, without which the next round
        // could not begin one.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(logs.find_containing("[Vardant.App] Config load failed: Config key " + std::string(key))
                        .has_value());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].title, "Settings Error");
        EXPECT_THAT(failures[0].text, HasSubstr("Config key " + std::string(key) + " must be"));
        EXPECT_THAT(failures[0].text, HasSubstr(config_file.string()));
    }
    EXPECT_TRUE(gui_calls.empty());

    // Without windows there is nobody to show it to.
    failures.clear();
    // The file still holds the last bad case, the object for chat_log_path, so this run fails for
    // the same reason and differs only in its mode.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--headless", "--config", config_file.string()}, wiring_with_gui(0)), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failures.empty());
}

// The 4096 bytes of 'x' are no database. Comparing them after each run shows that the failed open
// neither rewrote nor replaced the file, and the second round meets the same bytes again.
TEST_F(Entry, ADatabaseThatCannotOpenIsShownAndLeftAsItIs) {
    const std::filesystem::path database = home.path() / "main.db";
    const std::string bytes(4096, 'x');
    test::write_file(database, bytes);
    test::FakeCrashPresenter presenter;
    // This state belongs to the process, not to the fixture, so reports from earlier tests could
    // otherwise affect this one.
    crash_handler::reset_first_report_for_tests();
    for (const bool windowed : {true, false}) {
        SCOPED_TRACE(windowed ? "windowed" : "batch");
        failures.clear();
        logs.clear();
        std::vector<std::string> args = {"--config", config_file.string()};
        if (!windowed) args.insert(args.begin(), "--parse");
        EXPECT_EQ(run(args, wiring_with_gui(0)), 1);
        EXPECT_TRUE(logs.find_containing("[Vardant.App] Database open failed: " + database.string() + ": ")
                        .has_value());
        EXPECT_EQ(test::read_file(database), bytes);
        if (!windowed) {
            EXPECT_TRUE(failures.empty());
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].title, "Database Error");
        EXPECT_THAT(failures[0].text, HasSubstr(database.string()));
        EXPECT_THAT(failures[0].text, HasSubstr("The file was left as it is."));
    }
    EXPECT_TRUE(gui_calls.empty());
    // The run ended before a worker was created, and the empty queue below shows that a database
    // that cannot open is not reported as a crash.
    EXPECT_TRUE(fakes.journal->entries().empty());
    EXPECT_TRUE(presenter.queued().empty());
}

TEST_F(Entry, AnUnreadableSettingsFileIsKeptAndTheWindowedRunToldWhere) {
    // The backup names the test's database (the defaults would name one in the working folder).
    std::filesystem::copy_file(config_file, config_file.string() + ".bak");
    // Cuts the JSON off in the middle of an entry, after the good text was copied to ".bak". The
    // run then goes on with the backup and keeps the broken text as ".unreadable".
    test::write_file(config_file, "{\"database_path\": ");
    EXPECT_EQ(run({"--config", config_file.string()}, wiring_with_gui(0)), 0);
    const std::string kept = config_file.string() + ".unreadable";
    EXPECT_EQ(test::read_file(kept), "{\"database_path\": ");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "Settings Not Read");
    EXPECT_THAT(notices[0].text, HasSubstr(config_file.string()));
    EXPECT_THAT(notices[0].text, HasSubstr(kept));
    EXPECT_THAT(notices[0].text, HasSubstr("Vardant started with the settings of its backup."));
}

TEST_F(Entry, AFailureAfterLoadingGoesToTheCrashReporter) {
    test::FakeCrashPresenter presenter;
    crash_handler::reset_first_report_for_tests();
    AppWiring wiring = fakes.wiring();
    // The return type is written out because the body only throws; a deduced void would not fit a
    // callback that returns int.
    wiring.run_gui = [](AppServices&, const std::string&, bool) -> int {
        throw std::runtime_error("boom in start-up");
    };
    testing::internal::CaptureStderr();
    const int status = run({"--config", config_file.string()}, wiring);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    // The exception must not leave main: it becomes status 1 and exactly one queued report, with
    // its text on stderr as well.
    ASSERT_EQ(presenter.queued().size(), 1u);
    EXPECT_THAT(presenter.queued()[0], HasSubstr("boom in start-up"));
    EXPECT_THAT(err, HasSubstr("boom in start-up"));
}

}  // namespace
}  // namespace vardant::app
