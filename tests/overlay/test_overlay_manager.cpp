// The visibility poll's state machine, registration and the key filter's life,
// against a scripted desktop.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <thread>

#include "client/core/logger.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/overlay/overlay_waits.h"
#include "tests/support/log_capture.h"

namespace vardant::overlay {
namespace {

using platform::InFront;
using test::game_view;

class OverlayManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }
    test::OverlayRig rig;
};

// Runs one poll per row from a known starting state and checks the view, the overlay, the signal,
// the key filter and the keep-on-top calls together. View and filter are separate: with another
// program in front and the game uncovered, the overlays stay shown but the filter is removed, so
// the hotkeys are left to that program.
TEST_F(OverlayManagerTest, EachAnswerSetsViewFilterAndKeepOnTop) {
    enum class Answer { nothing, overlay, no_game, minimised, game_front, other_open, other_covered, throws };
    struct Case {
        const char* name;
        bool start_in_view;
        Answer answer;
        bool in_view;
        bool filter;
    };
    const std::vector<Case> cases = {
        {"nothing, out of view", false, Answer::nothing, false, false},
        {"nothing, in view", true, Answer::nothing, true, true},
        {"throw, in view", true, Answer::throws, true, true},
        {"throw, out of view", false, Answer::throws, false, false},
        {"our overlay", false, Answer::overlay, true, true},
        {"no game window", true, Answer::no_game, false, false},
        {"minimised or cloaked game", true, Answer::minimised, false, false},
        {"game in front", false, Answer::game_front, true, true},
        {"other, game uncovered, from in view", true, Answer::other_open, true, false},
        {"other, game uncovered, from out of view", false, Answer::other_open, true, false},
        {"other, game covered", true, Answer::other_covered, false, false},
    };
    for (const Case& c : cases) {
        // A fresh rig per row keeps the cached game, the filter and the call counts of one row out
        // of the next.
        test::OverlayRig local;
        auto overlay = local.make_overlay();
        overlay->set_wants_visible(true);
        // A row that starts in view needs a real poll with the game in front, which also installs
        // the filter. That is why "nothing, in view" expects the filter to be present still.
        if (c.start_in_view) local.poll(game_view(InFront::game));
        ASSERT_EQ(local.manager->game_focused(), c.start_in_view) << c.name;
        // The spy and both counts are taken after the starting poll, so they measure the effect of
        // the tested answer alone.
        QSignalSpy flips(local.manager.get(), &OverlayManager::game_focus_changed);
        const auto keep_before = local.desktop->count("keep_on_top");
        const auto key_calls_before = local.keys->calls().size();

        switch (c.answer) {
            case Answer::nothing:
                local.poll(game_view(InFront::nothing, 0));
                break;
            case Answer::overlay:
                local.poll(game_view(InFront::our_overlay, 0));
                break;
            case Answer::no_game:
                local.poll(game_view(InFront::other, 0));
                break;
            case Answer::minimised:
                local.poll(game_view(InFront::game, 7, false, true));
                break;
            case Answer::game_front:
                local.poll(game_view(InFront::game));
                break;
            case Answer::other_open:
                local.poll(game_view(InFront::other));
                break;
            case Answer::other_covered:
                local.poll(game_view(InFront::other, 7, true));
                break;
            case Answer::throws:
                // The exception comes out of the desktop query itself, so there is no view to
                // script and poll_focus is called directly. It must not let the exception escape.
                local.desktop->throw_next("boom");
                local.manager->poll_focus();
                break;
        }

        EXPECT_EQ(local.manager->game_focused(), c.in_view) << c.name;
        EXPECT_EQ(overlay->isVisible(), c.in_view) << c.name;
        // The signal reports changes, not polls: "game in front" from out of view gives 1, "other,
        // game uncovered" from in view gives 0.
        EXPECT_EQ(flips.count(), c.in_view != c.start_in_view ? 1 : 0) << c.name;
        if (flips.count() == 1) {
            EXPECT_EQ(flips.at(0).at(0).toBool(), c.in_view) << c.name;
        }
        EXPECT_EQ(local.keys->installed(), c.filter) << c.name;
        // An unknown or failed answer is no evidence that the game left, so such a poll keeps the
        // former state and touches neither the key filter nor the window order.
        const bool unchanged = c.answer == Answer::nothing || c.answer == Answer::throws;
        if (unchanged) {
            EXPECT_EQ(local.keys->calls().size(), key_calls_before) << c.name;
        }
        // Each poll with a usable answer that ends in view raises the one visible overlay again,
        // even if the view did not change. A poll that ends out of view raises nothing.
        EXPECT_EQ(local.desktop->count("keep_on_top") - keep_before, !unchanged && c.in_view ? 1u : 0u)
            << c.name;
    }
}

// The overlay in front is enough to stay in view even with game window 0. The same 0 ends the view
// once a foreign window is in front.
TEST_F(OverlayManagerTest, OverlayInFrontKeepsViewUntilAnotherWindowWithoutGame) {
    auto overlay = rig.make_overlay();
    overlay->set_wants_visible(true);
    rig.poll(game_view(InFront::game));
    // The game closed while the user works in an overlay.
    rig.poll(game_view(InFront::our_overlay, 0));
    EXPECT_TRUE(rig.manager->game_focused());
    EXPECT_TRUE(overlay->isVisible());
    rig.poll(game_view(InFront::other, 0));
    EXPECT_FALSE(rig.manager->game_focused());
    EXPECT_FALSE(overlay->isVisible());
}

// Each query is built before its answer arrives, so it carries the game window of an earlier poll:
// the first holds 0, and the second holds 41 although its answer is 42.
TEST_F(OverlayManagerTest, QueryHoldsVisibleRegisteredOverlaysAndTheCachedGame) {
    auto shown = rig.make_overlay();
    auto wishless = rig.make_overlay("map_overlay_position");
    auto closed = rig.make_overlay("confirm_overlay_position");
    shown->set_wants_visible(true);
    closed->set_wants_visible(true);
    rig.poll(game_view(InFront::game, 41));
    ASSERT_TRUE(closed->isVisible());
    // Closing differs from hiding: the overlay still wanted to be visible, yet it drops out of the
    // queries, the snap targets and later show passes.
    closed->close();  // unregisters

    rig.poll(game_view(InFront::other, 42));
    const auto queries = rig.desktop->queries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].cached_game, 0u);
    EXPECT_EQ(queries[1].cached_game, 41u);
    EXPECT_EQ(queries[1].visible_overlays, std::vector<platform::NativeWindow>{shown->winId()});

    // After nothing or our_overlay the cached game stays.
    rig.poll(game_view(InFront::nothing, 0));
    rig.poll(game_view(InFront::our_overlay, 0));
    rig.poll(game_view(InFront::game, 43));
    // The last query still holds 42, as its own answer, 43, comes afterwards. The two polls before
    // it answered with window 0 and did not clear the cache.
    EXPECT_EQ(rig.desktop->queries().back().cached_game, 42u);

    // Closed: never shown again, no snap target.
    rig.poll(game_view(InFront::other, 0));
    rig.poll(game_view(InFront::game, 43));
    EXPECT_FALSE(closed->isVisible());
    EXPECT_FALSE(wishless->isVisible());
    // Of the three overlays one remains: the closed one is no longer registered and the wishless
    // one is not visible.
    const auto targets = rig.manager->get_snap_targets(nullptr);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], shown->frameGeometry());
}

// Leaving the view hides the window but leaves its wish set, which is how the next poll with the
// game in front knows what to bring back.
TEST_F(OverlayManagerTest, HideAllKeepsWishesAndShowAllShowsOnlyWishers) {
    auto wanted = rig.make_overlay();
    auto unwanted = rig.make_overlay("map_overlay_position");
    wanted->set_wants_visible(true);
    rig.poll(game_view(InFront::game));
    rig.poll(game_view(InFront::other, 0));
    EXPECT_TRUE(wanted->wants_visible());
    EXPECT_FALSE(wanted->isVisible());
    rig.poll(game_view(InFront::game));
    EXPECT_TRUE(wanted->isVisible());
    EXPECT_FALSE(unwanted->isVisible());
    // Its own wish hides it, and the manager does not bring it back.
    wanted->set_wants_visible(false);
    rig.poll(game_view(InFront::other, 0));
    rig.poll(game_view(InFront::game));
    EXPECT_FALSE(wanted->isVisible());
}

// Here the overlay is destroyed without being closed first. The two polls afterwards run a hide
// pass and a show pass, either of which would touch a pointer left behind.
TEST_F(OverlayManagerTest, DeletedOverlaysAreForgotten) {
    auto overlay = rig.make_overlay();
    overlay->set_wants_visible(true);
    rig.poll(game_view(InFront::game));
    overlay.reset();
    rig.poll(game_view(InFront::other, 0));
    rig.poll(game_view(InFront::game));
    EXPECT_TRUE(rig.manager->get_snap_targets(nullptr).empty());
    EXPECT_TRUE(rig.desktop->queries().back().visible_overlays.empty());
}

// The QPointers turn null when their widgets are deleted, which proves that the manager owned
// both. The ordinary overlay belongs to the test and outlives the manager; from then on its own
// wish alone decides whether it shows.
TEST(OverlayManagerLifeTest, TheScanOverlaysGoWithTheManager) {
    auto rig = std::make_unique<test::OverlayRig>();
    rig->manager->scan_highlight_ = std::make_unique<QWidget>();
    rig->manager->scan_summary_ = std::make_unique<QWidget>();
    QPointer<QWidget> highlight = rig->manager->scan_highlight_.get();
    QPointer<QWidget> summary = rig->manager->scan_summary_.get();
    auto overlay = rig->make_overlay();
    rig->manager.reset();
    EXPECT_TRUE(highlight.isNull());
    EXPECT_TRUE(summary.isNull());
    overlay->set_wants_visible(true);  // its manager is gone: nothing dangles
    EXPECT_TRUE(overlay->isVisible());
    overlay.reset();
}

// Without a backend even a direct poll_focus must do nothing. Switched off with a backend present,
// the manager makes no desktop call at all, and stop() ends polling that was running.
TEST(OverlayManagerOffTest, NoBackendOrSwitchedOffNeverPolls) {
    AppConfig config;
    OverlayManager no_backend(config, nullptr, OverlayPlatform{});
    EXPECT_FALSE(no_backend.polling());
    no_backend.poll_focus();
    EXPECT_FALSE(no_backend.game_focused());
    EXPECT_EQ(no_backend.desktop_windows(), nullptr);

    test::OverlayRig off(false);
    EXPECT_FALSE(off.manager->polling());
    EXPECT_TRUE(off.desktop->calls().empty());

    test::OverlayRig on;
    EXPECT_TRUE(on.manager->polling());
    on.manager->stop();
    EXPECT_FALSE(on.manager->polling());
}

// The overlay never gets a wish, so it stays hidden, yet having its window in the foreground is
// enough for the hotkey to count. Both the press and the release of the letter are swallowed.
TEST_F(OverlayManagerTest, HotkeyArrivesOnTheGuiThreadAndTheLetterIsSwallowed) {
    auto overlay = rig.make_overlay();
    rig.poll(game_view(InFront::game));
    ASSERT_TRUE(rig.keys->installed());
    ASSERT_EQ(rig.keys->calls(), std::vector<std::string>{"install f,m,e,n"});
    rig.desktop->set_game_titled({7});
    rig.desktop->set_foreground(overlay->winId());  // a hidden overlay counts too

    QThread* receiver_thread = nullptr;
    // Connected without a context object, the lambda runs in whichever thread emits. The recorded
    // thread therefore shows that the manager itself emits on the GUI thread, rather than Qt
    // moving the call there.
    QObject::connect(rig.manager.get(), &OverlayManager::notifications_hotkey_pressed,
                     [&] { receiver_thread = QThread::currentThread(); });
    std::optional<platform::KeyVerdict> down_verdict, up_verdict;
    std::thread filter_thread([&] {
        down_verdict = rig.keys->press({"n", 57, true, true});
        up_verdict = rig.keys->press({"n", 57, false, false});
    });
    // The GUI thread is blocked here while the keys are pressed, so the verdicts cannot depend on
    // its event loop. After the join they can be read without a race; the signal arrives later,
    // during the wait below.
    filter_thread.join();
    EXPECT_EQ(down_verdict, platform::KeyVerdict::swallow);
    EXPECT_EQ(up_verdict, platform::KeyVerdict::swallow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver_thread != nullptr; }, test::kWaitMs));
    EXPECT_EQ(receiver_thread, QThread::currentThread());
}

// The second poll gives the same answer as the first, so the retry hangs on the missing filter and
// not on a change of view. The refused attempt is recorded as an install too, and the second
// stop() adds no further "remove".
TEST_F(OverlayManagerTest, RefusedFilterLogsAndRetriesAtTheNextPoll) {
    test::LogCapture logs;
    rig.keys->refuse("boom");
    rig.poll(game_view(InFront::game));
    EXPECT_FALSE(rig.keys->installed());
    EXPECT_TRUE(logs.contains("[Vardant.OverlayManager] Failed to register hotkeys: boom"));
    rig.poll(game_view(InFront::game));
    EXPECT_TRUE(rig.keys->installed());
    rig.manager->stop();
    rig.manager->stop();
    EXPECT_FALSE(rig.keys->installed());
    EXPECT_EQ(rig.keys->calls(), (std::vector<std::string>{"install f,m,e,n", "install f,m,e,n", "remove"}));
}

// Running without a key filter is a normal setup, unlike a refused one: the view still follows the
// game, and nothing is logged. Logging is initialised here because this test does not use the
// fixture that does it.
TEST(OverlayManagerNoKeysTest, NoKeyFilterMeansNoHotkeysAndNoMessage) {
    log::init(true);
    test::LogCapture logs;
    test::OverlayRig rig(true, false);
    rig.poll(game_view(InFront::game));
    EXPECT_TRUE(rig.manager->game_focused());
    EXPECT_TRUE(rig.keys->calls().empty());
    EXPECT_TRUE(logs.lines().empty());
}

}  // namespace
}  // namespace vardant::overlay
