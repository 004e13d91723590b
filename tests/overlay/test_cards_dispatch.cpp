// Profile and society cards through the program's overlay wiring: the
// dispatcher's closing rule, and cards closed (and so deleted) while their
// replies are still under way.
#include <gtest/gtest.h>

#include <QTest>

#include "client/app/overlay_factories.h"
#include "client/app/overlay_wiring.h"
#include "client/core/thread.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/overlay/community/society_overlay.h"
#include "client/overlay/entity_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/ui/ui_wiring.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/community_card_rig.h"
#include "tests/overlay/program_wiring_rig.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/ui/window_harness.h"

namespace vardant::app {
namespace {

using fake::Fault;
using test::kCardDeadline;

// Opens cards by handing the wiring a selected result, a Name and a Type, while a fake service
// answers or holds the cards' requests. One test checks which card closes when another opens; the
// other closes cards in the middle of their requests and then lets the replies go. The wiring
// belongs to the rig and the rig is built on the fake, while card threads may still be waiting for
// replies when a test ends, so teardown has to follow a fixed order.
class CardsDispatchTest : public ::testing::Test {
protected:
    CardsDispatchTest() : fake(fake::FakeServiceOptions{test::fixture_path("news/service"), true}) {
        fake.start();
        fake.add_token("cards-token", fake::all_scopes(), "7");
        rig = std::make_unique<test::ProgramWiringRig>(fake, "cards-token", home.path());
        wiring = rig->wiring.get();
        rig->game_in_front();
    }
    // Held replies are released first, since a card thread waiting for one could outlast the
    // deadline. The rig goes once those threads have ended, and before the fake it was built on
    // stops; the wiring pointer dangles from that reset on.
    ~CardsDispatchTest() override {
        fake.release_delayed();
        EXPECT_TRUE(QTest::qWaitFor([] { return !test::card_threads_running(); }, kCardDeadline));
        rig.reset();
        fake.stop();
    }

    void open(const char* name, const char* type) {
        wiring->on_overlay_result_selected(Json{{"Name", name}, {"Type", type}});
    }

    test::TempDir home;
    fake::FakeService fake;
    std::unique_ptr<test::ProgramWiringRig> rig;
    OverlayWiring* wiring = nullptr;
};

TEST_F(CardsDispatchTest, ASecondUserClosesTheUnpinnedCardOnly) {
    open("Jane Doe", "User");
    // A QPointer turns null when its object is destroyed, so the wait below ends at the card's
    // deletion and not merely when it is hidden.
    QPointer<overlay::EntityOverlay> jane = wiring->current_profile_overlay();
    ASSERT_TRUE(jane);
    EXPECT_NE(qobject_cast<overlay::community::ProfileOverlayWidget*>(jane.data()), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return jane->isVisible(); }, kCardDeadline));
    open("Kim Trader", "User");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !jane; }, kCardDeadline));  // closed, then deleted

    QPointer<overlay::EntityOverlay> kim = wiring->current_profile_overlay();
    // Pinning exempts Kim's card from the rule that has just removed Jane's.
    kim->set_pinned(true);
    open("Sam Null", "User");
    EXPECT_TRUE(kim && kim->isVisible());

    // The card's society link opens the society card through the dispatcher.
    open("Iron Wolves", "Society");
    auto* society =
        qobject_cast<overlay::community::SocietyOverlayWidget*>(wiring->current_society_overlay());
    ASSERT_NE(society, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !society->society_data().is_null(); }, kCardDeadline));
    // The space in the name travels as a tilde, and opening the card costs exactly one request.
    EXPECT_EQ(fake.requests_to("GET", "/api/societies/Iron~Wolves").size(), 1u);
}

TEST_F(CardsDispatchTest, CardsClosedDuringTheirRepliesTakeNothingLate) {
    auto hang = [&](const char* method, const char* path) {
        fake.add_fault(Fault::delayed(method, path, std::chrono::seconds(30), 0));
    };
    // Cards closed while their profile or society is loading.
    hang("GET", "/api/users/profiles/Jane~Doe");
    hang("GET", "/api/societies/Iron~Wolves");
    for (int i = 0; i < 25; ++i) {
        open("Jane Doe", "User");
        open("Iron Wolves", "Society");
        wiring->current_profile_overlay()->close();
        wiring->current_society_overlay()->close();
    }
    // A closed card is deleted through a posted event. Sending those events now destroys the cards
    // before their replies are released, which is the order under test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fake.clear_faults();
    fake.release_delayed();
    ASSERT_TRUE(QTest::qWaitFor([] { return !test::card_threads_running(); }, kCardDeadline));
    // Runs whatever the finished threads queued for this thread. A result still aimed at a deleted
    // card would do its damage here, so getting past this line is the check.
    QCoreApplication::processEvents();
    // Loaded cards closed while their picture, globals, save and decision replies hang.
    hang("GET", "/api/image/user/7");
    hang("GET", "/api/globals/player/Jane~Doe");
    hang("PATCH", "/api/users/profiles/Jane~Doe");
    hang("PATCH", "/api/societies/requests/501");
    // Four hanging replies a round: twelve rounds stay within the fake's 64 connections.
    for (int i = 0; i < 12; ++i) {
        open("Jane Doe", "User");
        open("Iron Wolves", "Society");
        auto* profile =
            qobject_cast<overlay::community::ProfileOverlayWidget*>(wiring->current_profile_overlay());
        auto* society =
            qobject_cast<overlay::community::SocietyOverlayWidget*>(wiring->current_society_overlay());
        ASSERT_TRUE(profile && society);
        // The profile and society requests are no longer held, so both cards load; saving and
        // deciding a request below need that data.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !profile->profile_data().is_null() && !society->society_data().is_null(); },
            kCardDeadline));
        profile->switch_tab(5);  // Globals
        // Proves the globals request is under way before the card closes.
        ASSERT_TRUE(profile->globals_loading());
        profile->on_save_settings();
        society->handle_request(501, "approve");
        profile->close();
        society->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(wiring->current_profile_overlay(), nullptr);
    EXPECT_EQ(wiring->current_society_overlay(), nullptr);
    // Every hanging reply now arrives, long after its card went.
    fake.clear_faults();
    fake.release_delayed();
    EXPECT_TRUE(QTest::qWaitFor([] { return !test::card_threads_running(); }, kCardDeadline));
    QCoreApplication::processEvents();
    // One request per round: the held replies really existed, and no closed card asked again.
    EXPECT_EQ(fake.requests_to("GET", "/api/globals/player/Jane~Doe").size(), 12u);
}

}  // namespace
}  // namespace vardant::app
