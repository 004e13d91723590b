#include "client/api/access_token_source.h"
#include "client/api/vardant_client.h"
#include "client/app/app.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "tests/app/fake_wiring.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vardant::app {
namespace {

using test::FakeBehaviour;
using ::testing::ElementsAre;

FakeBehaviour failing(bool FakeBehaviour::*step) {
    FakeBehaviour behaviour;
    behaviour.*step = true;
    return behaviour;
}

class SignedOut : public AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

class WorkerStarters : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    std::vector<std::string> app_lines() const {
        std::vector<std::string> found = logs.lines_starting("[Vardant.App] ");
        for (auto& line : found) line.erase(0, 14);
        return found;
    }

    test::ScopedHome home;
    test::LogCapture logs;
    AppConfig config;
    EventBus bus;
    Database db{home.path() / "vardant.db"};
    SignedOut signed_out;
    std::shared_ptr<VardantClient> site = std::make_shared<VardantClient>(config, signed_out);
    test::FakeWiring fakes;
};

// One starter of the table: how to call it, its worker's label and its texts.
struct StarterRow {
    const char* label;
    bool has_start;
    std::function<void(AppWiring&)> remove_factory;
    std::string success;  // empty: the success line is checked by the caller
    const char* failure;
};

std::vector<StarterRow> starter_rows() {
    return {
        {"watcher", true, [](AppWiring& w) { w.chat_watcher = {}; }, "", "Chat watcher failed to start"},
        {"ocr", false, [](AppWiring& w) { w.scan_orchestrator = {}; }, "OCR pipeline ready",
         "OCR init failed"},
        {"hotkeys", true, [](AppWiring& w) { w.hotkey_manager = {}; }, "Hotkey manager started",
         "Hotkey manager failed to start"},
        {"updates", true, [](AppWiring& w) { w.update_checker = {}; }, "Update checker started",
         "Update checker failed to start"},
        {"hunt", false, [](AppWiring& w) { w.hunt_tracker = {}; }, "Hunt tracker ready",
         "Hunt tracker failed to start"},
    };
}

WorkerList start(const std::string& label, AppConfig& config, EventBus& bus, Database& db,
                 const AppWiring& w) {
    if (label == "watcher") return _start_chat_watcher(config, bus, db, w, true);
    if (label == "ocr") return _start_ocr_pipeline(config, bus, db, w);
    if (label == "hotkeys") return _start_hotkey_manager(config, bus, w);
    if (label == "updates") return _start_update_checker(config, bus, w);
    return _start_hunt_tracker(config, bus, db, w);
}

TEST_F(WorkerStarters, EachStarterCreatesStartsAndLogsItsWorker) {
    for (auto row : starter_rows()) {
        SCOPED_TRACE(row.label);
        if (row.success.empty()) row.success = "Chat watcher started: " + config.chat_log_path();
        logs.clear();
        const WorkerList workers = start(row.label, config, bus, db, fakes.wiring());
        ASSERT_EQ(workers.size(), 1u);
        EXPECT_THAT(app_lines(), ElementsAre(row.success));
        EXPECT_EQ(fakes.journal->contains(std::string(row.label) + ".start"), row.has_start);
        const bool scanning = row.label == std::string("ocr");
        if (scanning) {
            ASSERT_TRUE(test::wait_until([&] { return fakes.scanner->runs() == 1; }));
        }
        _cleanup_workers(workers);
        // The last words of "ocr-scan" must not land in the next row's capture.
        if (scanning) {
            ASSERT_TRUE(logs.wait_for("[Vardant.App] OCR: skills window not found"));
        }
    }
    EXPECT_TRUE(fakes.journal->contains("watcher.signed_in"));
}

TEST_F(WorkerStarters, EveryFailureIsLoggedAndLeavesTheWorkerOut) {
    for (const auto& row : starter_rows()) {
        struct Mode {
            const char* name;
            FakeBehaviour behaviour;
            bool remove;
            const char* reason;
        };
        std::vector<Mode> modes = {
            {"missing factory", {}, true, "not available in this build"},
            {"create throws", failing(&FakeBehaviour::throw_on_create), false, "boom"}};
        if (row.has_start)
            modes.push_back({"start throws", failing(&FakeBehaviour::throw_on_start), false, "boom"});
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(row.label) + ": " + mode.name);
            test::FakeWiring failing;
            failing.behaviour[row.label] = mode.behaviour;
            AppWiring wiring = failing.wiring();
            if (mode.remove) row.remove_factory(wiring);
            logs.clear();
            EXPECT_TRUE(start(row.label, config, bus, db, wiring).empty());
            EXPECT_THAT(app_lines(), ElementsAre(std::string(row.failure) + ": " + mode.reason));
        }
    }
}

TEST_F(WorkerStarters, IngestionStartsUploaderThenReceiverEachGuardedOnItsOwn) {
    struct Case {
        const char* name;
        FakeBehaviour uploader;
        bool receiver_missing;
        std::vector<std::string> started;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"both start", {}, false, {"uploader", "receiver"}, {}},
        {"uploader fails",
         failing(&FakeBehaviour::throw_on_start),
         false,
         {"receiver"},
         {"Ingestion uploader failed to start: boom"}},
        {"receiver missing",
         {},
         true,
         {"uploader"},
         {"Ingestion receiver failed to start: not available in this build"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeWiring local;
        local.behaviour["uploader"] = c.uploader;
        AppWiring wiring = local.wiring();
        if (c.receiver_missing) wiring.ingestion_receiver = {};
        logs.clear();
        const WorkerList workers = _start_ingestion(config, bus, site, wiring, &db);
        std::vector<std::string> started;
        for (const auto& worker : workers) {
            for (const auto& [label, fake] : local.workers) {
                if (fake == worker) started.push_back(label);
            }
        }
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(app_lines(), c.lines);
    }
}

TEST_F(WorkerStarters, IngestionDisabledCallsNoFactory) {
    config.set_ingestion_enabled(false);
    EXPECT_TRUE(_start_ingestion(config, bus, site, fakes.wiring(), &db).empty());
    EXPECT_TRUE(fakes.journal->entries().empty());
    EXPECT_TRUE(app_lines().empty());
}

TEST_F(WorkerStarters, CleanupStopsEveryWorkerInOrderDespiteAFailure) {
    WorkerList workers = {
        test::FakeWorker::create("a", fakes.journal),
        test::FakeWorker::create("b", fakes.journal, failing(&FakeBehaviour::throw_on_stop)),
        test::FakeWorker::create("c", fakes.journal)};
    _cleanup_workers(workers);
    EXPECT_THAT(fakes.journal->ending_with(".stop"), ElementsAre("a.stop", "b.stop", "c.stop"));
    EXPECT_THAT(app_lines(), ElementsAre("Error stopping FakeWorker: boom"));
}

}  // namespace
}  // namespace vardant::app
