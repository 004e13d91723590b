/*
 * Checks the functions that build the app's workers from the factories in AppWiring, and
 * cleanup_workers, which stops them. A starter returns the workers that are running; one that
 * fails logs its reason and is left out of the list instead of throwing. starter_rows holds the
 * expected texts for each label and start() maps the label to its function, so the success test
 * and the failure test go through the same five starters. Ingestion can return two workers and has
 * tests of its own. Results are read from the fakes' journal and from the captured log.
 */
#include "client/api/access_token_source.h"
#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/app/app.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/screen_reader_state.h"
#include "tests/support/fake_wiring.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vardant::api;

namespace vardant::app {
namespace {

using test::FakeBehaviour;
using ::testing::ElementsAre;

// The pointer to member selects which flag to set: failing(&FakeBehaviour::throw_on_stop) gives a
// behaviour that differs from the default in that flag alone.
FakeBehaviour failing(bool FakeBehaviour::*step) {
    FakeBehaviour behaviour;
    behaviour.*step = true;
    return behaviour;
}

// Serves as the token source that site is built with. Both answers agree on nobody being signed
// in, so no login is needed to construct the client.
class SignedOut : public AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

class WorkerStarters : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    // Keeps the app's own lines and cuts the 14 characters of "[Vardant.App] ", so "[Vardant.App]
    // Hunt tracker ready" becomes "Hunt tracker ready".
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
    // Declared before site, which is constructed with it, and therefore destroyed after the
    // fixture has let go of site.
    SignedOut signed_out;
    std::shared_ptr<VardantClient> site = std::make_shared<VardantClient>(config, signed_out);
    // What the headless mode has: no web clients.
    AppServices services{config, bus, db, system_clock(), AppPaths::get()};
    test::FakeWiring fakes;
};

// One starter of the table: how to call it, its worker's label and its texts.
struct StarterRow {
    const char* label;
    // False for workers that are ready once created; their journal must then hold no ".start"
    // entry.
    bool has_start;
    // Empties this worker's factory in a wiring, as in a build that does not have it.
    std::function<void(AppWiring&)> remove_factory;
    std::string success;  // empty: the success line is checked by the caller
    const char* failure;
};

// The watcher's success text stays empty because it ends in the chat log path, which only the
// fixture's config knows.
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

// The last return serves "hunt", but any label not listed above ends there too, so a new row needs
// its own line here. The true passed for the watcher is what shows up as "watcher.signed_in".
WorkerList start(const std::string& label, AppServices& services, const AppWiring& w) {
    if (label == "watcher") return start_chat_watcher(services, w, true);
    if (label == "ocr") return start_ocr_pipeline(services, w);
    if (label == "hotkeys") return start_hotkey_manager(services, w);
    if (label == "updates") return start_update_checker(services, w);
    return start_hunt_tracker(services, w);
}

TEST_F(WorkerStarters, EachStarterCreatesStartsAndLogsItsWorker) {
    // Copies the row, since the watcher's missing success text is filled in below.
    for (auto row : starter_rows()) {
        SCOPED_TRACE(row.label);
        if (row.success.empty()) row.success = "Chat watcher started: " + config.chat_log_path();
        logs.clear();
        const WorkerList workers = start(row.label, services, fakes.wiring());
        ASSERT_EQ(workers.size(), 1u);
        EXPECT_THAT(app_lines(), ElementsAre(row.success));
        // Compares in both directions: a missing start fails for workers that have one, and an
        // unexpected start fails for those that do not.
        EXPECT_EQ(fakes.journal->contains(std::string(row.label) + ".start"), row.has_start);
        const bool scanning = row.label == std::string("ocr");
        if (scanning) {
            EXPECT_EQ(services.screen_reader().failure(), std::nullopt);
            // Starting the OCR pipeline also sets off one scan on another thread, so its run has
            // to be waited for and cannot be checked at once.
            ASSERT_TRUE(test::wait_until([&] { return fakes.scanner->runs() == 1; }));
        }
        cleanup_workers(workers);
        // The last words of "ocr-scan" must not land in the next row's capture.
        if (scanning) {
            ASSERT_TRUE(logs.wait_for("[Vardant.App] OCR: skills window not found"));
        }
    }
    EXPECT_TRUE(fakes.journal->contains("watcher.signed_in"));
}

// Every failure must give an empty list and exactly one line made of the row's text and the
// reason, for example "OCR init failed: boom".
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
        // Workers without a start step have nothing that could throw here, so "ocr" and "hunt" go
        // through two modes and the others through three.
        if (row.has_start)
            modes.push_back({"start throws", failing(&FakeBehaviour::throw_on_start), false, "boom"});
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(row.label) + ": " + mode.name);
            // A new set of fakes for each mode keeps one mode's behaviour out of the next. Within
            // this block the name hides the failing() helper.
            test::FakeWiring failing;
            failing.behaviour[row.label] = mode.behaviour;
            AppWiring wiring = failing.wiring();
            // Has to follow wiring(), because it clears the factory in the wiring that was just
            // built.
            if (mode.remove) row.remove_factory(wiring);
            logs.clear();
            EXPECT_TRUE(start(row.label, services, wiring).empty());
            EXPECT_THAT(app_lines(), ElementsAre(std::string(row.failure) + ": " + mode.reason));
            // The Skills page tells a manual scan why no reader will answer it.
            if (row.label == std::string("ocr")) {
                EXPECT_EQ(services.screen_reader().failure(), mode.reason);
            }
        }
    }
}

// One half failing must not keep the other from starting. With a failing uploader the list holds
// the receiver alone, and the other way round. When both start, no app line is logged.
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
        services.set_vardant_client(site);
        const WorkerList workers = start_ingestion(services, wiring);
        std::vector<std::string> started;
        for (const auto& worker : workers) {
            // Finds each returned worker's label by comparing pointers with the fakes that were
            // made. The labels come out in the order of the returned list, so the comparison below
            // also checks that the uploader is first.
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
    // The client is present, so the empty result comes from the disabled setting and not from a
    // missing service.
    services.set_vardant_client(site);
    EXPECT_TRUE(start_ingestion(services, fakes.wiring()).empty());
    EXPECT_TRUE(fakes.journal->entries().empty());
    EXPECT_TRUE(app_lines().empty());
}

// A factory that needs a web client the run mode lacks fails to create with
// the member's name; given the member, it gets the run mode's own object.
TEST_F(WorkerStarters, AFactoryNeedingAnAbsentServiceFailsNamingIt) {
    struct Case {
        const char* member;
        // Calls one getter of AppServices. Its result plays no part in the test; what counts is
        // that the getter throws when the service is absent.
        std::function<bool(const AppServices&)> need;
    };
    const std::vector<Case> cases = {
        {"vardant_client", [](const AppServices& s) { return s.vardant_client() != nullptr; }},
        {"data_client", [](const AppServices& s) { return s.data_client() != nullptr; }},
        {"oauth_client", [](const AppServices& s) { return s.oauth_client() != nullptr; }},
        {"token_store", [](const AppServices& s) { return s.token_store() != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        AppWiring wiring = fakes.wiring();
        // Keeps the original factory, since the replacement below is stored in the same member and
        // would otherwise call itself.
        auto make_hunt = wiring.hunt_tracker;
        wiring.hunt_tracker = [&](AppServices& s) {
            // Throws before make_hunt is reached, and the starter turns the error's text into the
            // logged reason.
            c.need(s);
            return make_hunt(s);
        };
        logs.clear();
        EXPECT_TRUE(start_hunt_tracker(services, wiring).empty());
        EXPECT_THAT(app_lines(), ElementsAre("Hunt tracker failed to start: AppServices has no " +
                                             std::string(c.member) + " in this run mode"));
    }

    // Must come after the loop: the fixture's services are shared, and once these clients are set,
    // the first two cases would no longer fail.
    auto data = std::make_shared<DataClient>(config, DataClientOptions{home.path() / "cache"});
    services.set_vardant_client(site);
    services.set_data_client(data);
    AppWiring wiring = fakes.wiring();
    wiring.hunt_tracker = [&](AppServices& s) {
        EXPECT_EQ(s.vardant_client(), site);
        EXPECT_EQ(s.data_client(), data);
        EXPECT_EQ(&s.database(), &db);
        // Asking with has_oauth_client() is possible without the service, whereas oauth_client()
        // would throw here.
        EXPECT_FALSE(s.has_oauth_client());
        return test::FakeWorker::create("hunt", fakes.journal);
    };
    logs.clear();
    EXPECT_EQ(start_hunt_tracker(services, wiring).size(), 1u);
    EXPECT_THAT(app_lines(), ElementsAre("Hunt tracker ready"));
}

// The failing worker stands in the middle, so "c.stop" proves that the loop goes on after an
// error. The logged line gives the worker's type name and not its label "b".
TEST_F(WorkerStarters, CleanupStopsEveryWorkerInOrderDespiteAFailure) {
    WorkerList workers = {
        test::FakeWorker::create("a", fakes.journal),
        test::FakeWorker::create("b", fakes.journal, failing(&FakeBehaviour::throw_on_stop)),
        test::FakeWorker::create("c", fakes.journal)};
    cleanup_workers(workers);
    EXPECT_THAT(fakes.journal->ending_with(".stop"), ElementsAre("a.stop", "b.stop", "c.stop"));
    EXPECT_THAT(app_lines(), ElementsAre("Error stopping FakeWorker: boom"));
}

}  // namespace
}  // namespace vardant::app
