// "Create Loadout" of an item detail overlay, against the fake web service:
// the body it sends, and that the GUI thread does not wait for the answer.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <string_view>

#include "client/app/overlay_factories.h"
#include "client/app/overlay_wiring.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/overlay/entity_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/ui/ui_wiring.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/program_wiring_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui/window_harness.h"

namespace vardant::app {
namespace {

using fake::Fault;
constexpr int kDeadlineMs = 10000;

// Matches by prefix, so a thread whose name goes on after the given start is found too.
bool thread_alive(std::string_view name_start) {
    for (const auto& thread : active_threads())
        if (std::string_view(thread.name).starts_with(name_start)) return true;
    return false;
}

bool loadout_thread_alive() { return thread_alive("overlay-create-loadout"); }

// Builds the wired program with an open detail overlay, so a test only has to emit create_loadout
// and watch the fake service. The service runs and knows the token before the rig is built on it.
class OverlayLoadoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    OverlayLoadoutTest() {
        fake.start();
        fake.add_token("loadout-token");
        rig = std::make_unique<test::ProgramWiringRig>(fake, "loadout-token", home.path());
        wiring = rig->wiring.get();
        wiring->create_overlays();
        rig->game_in_front();
        wiring->on_overlay_result_selected(Json{{"Name", "Long Blade"}, {"Type", "Weapon"}});
        detail = wiring->current_detail_overlay();
    }

    ~OverlayLoadoutTest() override {
        // Held answers are released first: the 60 second delay of one test would outlast
        // kDeadlineMs and keep the loadout thread alive. The rig goes only after both kinds of
        // thread have ended, and the service stops last because the rig was built on it.
        fake.release_delayed();
        EXPECT_TRUE(QTest::qWaitFor([] { return !loadout_thread_alive(); }, kDeadlineMs));
        // The card's own fetch reads the services the rig takes down with it.
        EXPECT_TRUE(QTest::qWaitFor([] { return !thread_alive("detail-overlay"); }, kDeadlineMs));
        rig.reset();
        fake.stop();
    }

    // Compared as parsed JSON, so spacing in the body does not matter; a body that is not valid
    // JSON throws and fails the test.
    std::vector<Json> posted_bodies() const {
        std::vector<Json> bodies;
        for (const auto& request : fake.requests_to("POST", "/api/tools/loadout"))
            bodies.push_back(Json::parse(request.body));
        return bodies;
    }

    test::TempDir home;
    fake::FakeService fake;
    std::unique_ptr<test::ProgramWiringRig> rig;
    // Owned by the rig, so it must not be used after rig.reset().
    OverlayWiring* wiring = nullptr;
    QPointer<overlay::EntityOverlay> detail;
};

// The whole loadout goes unchanged under "data", while "name" and "public" are derived from it.
// Without "Name" the name is "New Loadout", and only a boolean true makes it public: the number 1
// yields false.
TEST_F(OverlayLoadoutTest, SendsTheLoadoutWrappedOnce) {
    ASSERT_NE(detail, nullptr);
    const std::vector<std::pair<Json, Json>> cases = {
        {Json{{"Weapon", "Long Blade"}},
         Json{{"name", "New Loadout"}, {"data", {{"Weapon", "Long Blade"}}}, {"public", false}}},
        {Json{{"Name", "Hunt"}, {"public", 1}},
         Json{{"name", "Hunt"}, {"data", {{"Name", "Hunt"}, {"public", 1}}}, {"public", false}}},
        {Json{{"Name", "Open"}, {"public", true}},
         Json{{"name", "Open"}, {"data", {{"Name", "Open"}, {"public", true}}}, {"public", true}}},
    };
    std::vector<Json> expected;
    for (const auto& [loadout, body] : cases) {
        emit detail->create_loadout(loadout);
        expected.push_back(body);
        // Waiting for each body before the next emit keeps the order fixed. Comparing the full
        // list each time also exposes a late second send of an earlier loadout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted_bodies().size() == expected.size(); }, kDeadlineMs));
        EXPECT_EQ(posted_bodies(), expected);
    }
}

TEST_F(OverlayLoadoutTest, TheGuiThreadDoesNotWaitForTheService) {
    fake.add_fault(Fault::delayed("POST", "/api/tools/loadout", std::chrono::seconds(60)));
    bool timer_fired = false;
    bool request_open_when_fired = false;
    // Queued before the emit, this timer can fire only when the GUI thread gets back to its event
    // loop. Had the emit blocked until the answer, the loadout thread would be gone by then and
    // the flag would stay false.
    QTimer::singleShot(0, [&] {
        timer_fired = true;
        request_open_when_fired = loadout_thread_alive();
    });
    emit detail->create_loadout(Json{{"Weapon", "Long Blade"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer_fired; }, kDeadlineMs));
    EXPECT_TRUE(request_open_when_fired);
    EXPECT_TRUE(fake.wait_for_requests("POST", "/api/tools/loadout"));
}

// A 500 answer must neither open a window nor log under the app's prefix. The window count is
// taken after the fixture opened its overlay, so only new windows change it.
TEST_F(OverlayLoadoutTest, AServiceFailureShowsNothing) {
    fake.add_fault(Fault::reply("POST", "/api/tools/loadout", 500, Json{{"error", "down"}}));
    test::LogCapture logs;
    const auto windows_before = QApplication::topLevelWidgets().size();
    emit detail->create_loadout(Json{{"Weapon", "Long Blade"}});
    // Both halves are needed: the posted body proves that the request went out, and the ended
    // thread that its answer has been dealt with. The thread check alone could pass before the
    // thread had started.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !posted_bodies().empty() && !loadout_thread_alive(); }, kDeadlineMs));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windows_before);
    EXPECT_TRUE(logs.lines_starting("[Vardant.App]").empty());
}

}  // namespace
}  // namespace vardant::app
