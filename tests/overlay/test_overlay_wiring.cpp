// The overlay wiring around a real main window with placeholder pages: the
// creation steps, the lazy toggles, the toast and menu actions and the entity
// dispatcher, with recording entity overlays in the dispatcher's slots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "client/api/api_events.h"
#include "client/app/overlay_factories.h"
#include "client/app/overlay_wiring.h"
#include "client/app/ui_wiring_table.h"
#include "client/core/app_services.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/exchange/exchange_store.h"
#include "client/loadout/loadout_store.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/search_overlay.h"
#include "client/overlay/toast_manager.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/platform/fake/fake_global_key_filter.h"
#include "client/ui/shell/sidebar.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui/live_notifications.h"
#include "tests/support/ui/window_harness.h"
#include "tests/support/wait.h"

namespace vardant::app {
namespace {

using platform::InFront;
using test::game_view;

// An entity overlay that records what the dispatcher asks of it.
class RecordingOverlay : public overlay::EntityOverlay {
public:
    // The manager goes into the base, so the overlay hides and shows with the game like a real
    // one. It wishes to be visible from the start because the dispatcher's choice between reusing
    // and stacking depends on actual visibility.
    RecordingOverlay(const OverlaySlotArgs& args, const char* position_key, std::string kind,
                     Json opened_with)
        : EntityOverlay(
              {args.context.services.settings(), args.context.config_path, position_key, &args.manager}),
          kind(std::move(kind)),
          opened_with(std::move(opened_with)) {
        resize(200, 100);
        set_wants_visible(true);
        ++live;
    }
    ~RecordingOverlay() override { --live; }
    // Just records the item. A test can thus tell an entity shown in place, which adds an entry
    // here, from a new overlay, which adds one to the fixture's list.
    void navigate_to(Json item) override { navigations.push_back(std::move(item)); }

    std::string kind;
    // For a detail overlay this is the whole item; for profiles and societies the fixture wraps
    // the bare name as {"Name": name}.
    Json opened_with;
    std::vector<Json> navigations;
    static inline int live = 0;
};

// The service is started before its addresses are read. It is passed by reference and must outlive
// the window that uses them.
test::ShellServicesOptions served_by(fake::FakeService& fake) {
    fake.start();
    test::ShellServicesOptions options;
    options.site_base = fake.site_base();
    options.api_base = fake.public_base();
    return options;
}

// Tests change factories or settings first, then call created_wiring() and drive the wiring
// through signals and direct calls. The entity overlays that result are kept in creation order, to
// be read with overlay_at().
class OverlayWiringTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    OverlayWiringTest() {
        // The window comes first, as the context below holds a reference to it.
        harness.make_window();
        auto& config = harness.shell->config();
        // The interval is a day in milliseconds, 86,400,000, so no timed poll disturbs a test. The
        // game's visibility changes when game_in_view() polls by hand.
        manager = std::make_unique<overlay::OverlayManager>(config, nullptr,
                                                            overlay::OverlayPlatform{desktop, keys},
                                                            overlay::OverlayTiming{24 * 3600 * 1000});
        context = std::make_unique<ui::OverlayContext>(
            ui::OverlayContext{harness.shell->services(), harness.shell->config_path(),
                               harness.shell->app_signals(), *harness.window, *manager, harness.browser});
        // The program's own factories stay in place except for the three entity slots below, so
        // the search bar, map, exchange and notifications overlays are real.
        factories = make_overlay_factories();
        factories.detail = [this](const OverlaySlotArgs& args, const Json& item) {
            return record(new RecordingOverlay(args, "detail_overlay_position", "detail", item));
        };
        factories.profile = [this](const OverlaySlotArgs& args, const std::string& name) {
            return record(
                new RecordingOverlay(args, "profile_overlay_position", "profile", Json{{"Name", name}}));
        };
        factories.society = [this](const OverlaySlotArgs& args, const std::string& name) {
            return record(
                new RecordingOverlay(args, "society_overlay_position", "society", Json{{"Name", name}}));
        };
        // The game starts in view, so overlays that wish to be visible show at once.
        game_in_view(true);
    }

    ~OverlayWiringTest() override {
        // The exchange store's download reads the settings the harness is about to destroy.
        test::wait_until([] {
            // A thread that is listed but no longer alive doesn't hold up the teardown.
            for (const auto& thread : active_threads()) {
                if (thread.alive && thread.name == "exchange-load") return false;
            }
            return true;
        });
        // The wiring goes before the overlays, the context and the manager it works with.
        wiring.reset();
        // A tracked pointer is null once its overlay has been released, and deleting null does
        // nothing, so closed overlays need no special case.
        for (auto& overlay : created) delete overlay.data();
        // Deletions that Qt has postponed are carried out here, while the manager and the window
        // still exist; the members are destroyed after this body.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Passes the pointer through, so a factory can register and return it in one step. The tracked
    // copy turns null when the overlay is destroyed, which is how tests detect a release.
    RecordingOverlay* record(RecordingOverlay* overlay) {
        created.emplace_back(overlay);
        return overlay;
    }

    // A second call replaces the previous wiring before the new one creates anything, which lets a
    // test run several cases in one fixture. The factories are handed over here, so change them
    // beforehand.
    OverlayWiring& make_wiring() {
        wiring = std::make_unique<OverlayWiring>(
            OverlayWiringArgs{*context, *manager, factories, harness.browser});
        return *wiring;
    }

    // Kept apart from make_wiring() for the test that needs create_overlays() itself to throw.
    OverlayWiring& created_wiring() {
        make_wiring().create_overlays();
        return *wiring;
    }

    void game_in_view(bool in_view) {
        // The desktop's answer changes nothing until the manager polls, so the poll follows at
        // once.
        desktop->answer(in_view ? game_view(InFront::game) : game_view(InFront::other, 7, /*covered*/ true));
        manager->poll_focus();
    }

    // The index is the order of creation and is checked by at(). The result is null when that
    // overlay has been destroyed.
    RecordingOverlay* overlay_at(std::size_t index) { return created.at(index).data(); }

    // Declared first: the window keeps the notification manager, whose bus must outlive it.
    AppConfig notif_config;
    test::LiveNotifications live{notif_config};
    // The site the exchange store downloads its catalogue from.
    fake::FakeService fake;
    // The initializer starts the service, so "fake" must be declared above this member. Everything
    // below that refers to the window is destroyed before the harness.
    test::WindowHarness harness{served_by(fake)};
    // Shared with the manager, so a test can change the desktop's answers after the manager was
    // made.
    std::shared_ptr<platform::FakeDesktopWindows> desktop = std::make_shared<platform::FakeDesktopWindows>();
    std::shared_ptr<platform::FakeGlobalKeyFilter> keys = std::make_shared<platform::FakeGlobalKeyFilter>();
    std::unique_ptr<overlay::OverlayManager> manager;
    std::unique_ptr<ui::OverlayContext> context;
    OverlayFactories factories;
    std::unique_ptr<OverlayWiring> wiring;
    std::vector<QPointer<RecordingOverlay>> created;
};

// Shaped like a search result. The score is part of what the dispatcher passes on, so the whole
// object can be compared with opened_with.
Json hit(const std::string& name, const std::string& type = "Weapon") {
    return Json{{"Name", name}, {"Type", type}, {"_score", 80}};
}

// --- Creation ---------------------------------------------------------------

TEST_F(OverlayWiringTest, CreationHandsTheSharedObjectsToTheWindowAndOpensTheDoor) {
    // Starts before the creation, because a scan overlay that fails would be logged during it.
    test::LogCapture logs;
    auto& wiring = created_wiring();
    auto& window = *harness.window;

    ASSERT_NE(window.exchange_store_, nullptr);
    ASSERT_NE(window.favourites_store_, nullptr);
    // The catalogue download started at once.
    EXPECT_TRUE(window.exchange_store_->is_loading("items"));
    EXPECT_TRUE(fake.wait_for_requests(1));
    // The wait proves that a request came; the count proves that the catalogue was asked for once.
    EXPECT_EQ(fake.requests_to("GET", "/api/market/exchange").size(), 1u);
    ASSERT_NE(wiring.toast_manager(), nullptr);
    ASSERT_NE(wiring.search_overlay(), nullptr);
    EXPECT_TRUE(wiring.search_overlay()->isVisible());
    // The program's record builds both scan overlays.
    EXPECT_FALSE(logs.find_containing("Scan highlight overlay failed"));
    EXPECT_FALSE(logs.find_containing("Scan summary overlay failed"));

    // The window's bridge signal reaches the dispatcher.
    emit harness.shell->app_signals().open_entity_overlay(hit("Long Blade"));
    ASSERT_EQ(created.size(), 1u);
    // The item arrives unchanged, extra keys such as the score included.
    EXPECT_EQ(overlay_at(0)->opened_with, hit("Long Blade"));
    // So does the overlays' door, and it shows locations on the map overlay.
    ui::Navigation& door = wiring;
    door.open_entity_overlay(Json{{"Name", "Atrox"}, {"Type", "Mob"}});
    // The first overlay is visible and unpinned, so the second entity is shown in it: one
    // navigation and no new overlay.
    EXPECT_EQ(overlay_at(0)->navigations, std::vector<Json>{(Json{{"Name", "Atrox"}, {"Type", "Mob"}})});
    // The map overlay is made on first use, and asking for a location is such a use.
    door.show_location("Calypso", 42);
    ASSERT_NE(wiring.map_overlay(), nullptr);
    EXPECT_TRUE(wiring.map_overlay()->isVisible());
}

TEST_F(OverlayWiringTest, TheSearchBarIsWiredIntoTheWindowAndTheDispatcher) {
    auto& wiring = created_wiring();
    auto* bar = wiring.search_overlay();
    ASSERT_NE(bar, nullptr);
    // The logo brings the window onto the screen under the bar's centre.
    bar->move(2200, 100);
    emit bar->logo_clicked();
    // The bar was moved to x = 2200, which lies on the second screen (x from 1920, 1024 by 600).
    // The window's centre has to land there too.
    EXPECT_TRUE(QRect(1920, 0, 1024, 600).contains(harness.window->geometry().center()));
    emit bar->result_selected(hit("Long Blade"));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(overlay_at(0)->opened_with, hit("Long Blade"));
    emit bar->menu_action("exchange");
    // The exchange overlay doesn't exist until an action asks for it, so a pointer here shows that
    // the bar's menu reached the toggles.
    ASSERT_NE(wiring.exchange_overlay(), nullptr);
    // The window's badge sets the bar's dot.
    harness.window->notif_manager_ = live.manager;
    live.bus.publish(api::trade_request_event, Json{{"id", 1}, {"partner_name", "Partner"}});
    // The published trade request adds an unread notification; updating the window's badge is what
    // passes it on to the bar's dot.
    harness.window->update_badge();
    EXPECT_TRUE(bar->dot_shown());
}

TEST_F(OverlayWiringTest, GameVisibilityHidesAndShowsTheToasts) {
    auto& wiring = created_wiring();
    QSignalSpy spy(manager.get(), &overlay::OverlayManager::game_focus_changed);
    game_in_view(false);
    // The manager reports a change of visibility once, from in view to out of view.
    ASSERT_EQ(spy.count(), 1);
    // The signal is emitted by hand from here on, so the toast manager's reaction is tested apart
    // from the polling.
    emit manager->game_focus_changed(true);
    // The toast manager shows a toast at once only while visible.
    notifications::Notification note;
    note.title = "Hello";
    wiring.toast_manager()->show_toast(note);
    ASSERT_EQ(wiring.toast_manager()->active().size(), 1u);
    EXPECT_TRUE(wiring.toast_manager()->active().front()->isVisible());
    emit manager->game_focus_changed(false);
    // The toast is hidden, not dropped: it is still first in the active list.
    EXPECT_FALSE(wiring.toast_manager()->active().front()->isVisible());
}

TEST_F(OverlayWiringTest, AFailingOptionalOverlayLeavesTheRestWorking) {
    // The return type is spelled out because the body just throws, and the lambda must still fit
    // the factory's signature. It is set before the wiring is made.
    factories.search_bar = [](const OverlaySlotArgs&) -> overlay::SearchOverlayWidget* {
        throw std::runtime_error("boom");
    };
    test::LogCapture logs;
    auto& wiring = created_wiring();
    EXPECT_TRUE(logs.contains("[Vardant.App] Search overlay failed: boom"));
    // The hotkeys make their overlays on first use, after the failure, which shows that the
    // creation went on past the search bar and connected them.
    emit manager->map_hotkey_pressed();
    emit manager->exchange_hotkey_pressed();
    emit manager->notifications_hotkey_pressed();
    ASSERT_NE(wiring.map_overlay(), nullptr);
    ASSERT_NE(wiring.exchange_overlay(), nullptr);
    ASSERT_NE(wiring.notifications_overlay(), nullptr);
    EXPECT_TRUE(wiring.map_overlay()->isVisible());
    EXPECT_TRUE(wiring.exchange_overlay()->isVisible());
    EXPECT_TRUE(wiring.notifications_overlay()->isVisible());
    // The dispatcher needs no search bar either: a result handed to it directly still opens an
    // overlay.
    wiring.on_overlay_result_selected(hit("Long Blade"));
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(OverlayWiringTest, AFailingStorePropagatesAndStopsTheCreation) {
    factories.favourites_store = [](const OverlaySlotArgs&) -> std::shared_ptr<exchange::FavouritesStore> {
        throw std::runtime_error("disk gone");
    };
    auto& wiring = make_wiring();
    // Unlike an optional overlay, a store is required, so its exception reaches the caller instead
    // of the log.
    EXPECT_THROW(wiring.create_overlays(), std::runtime_error);
    // The stop comes before the toast manager is made and before the window is given a favourites
    // store, so both are still null.
    EXPECT_EQ(wiring.toast_manager(), nullptr);
    EXPECT_EQ(harness.window->favourites_store_, nullptr);
}

TEST_F(OverlayWiringTest, TheProgramsHookBuildsTheOverlaysForTheWindowsLifetime) {
    make_ui_wiring().create_overlays(*context);
    auto& window = *harness.window;
    ASSERT_NE(window.exchange_store_, nullptr);
    EXPECT_NE(window.search_overlay_, nullptr);
    // The hook returns nothing; its wiring is a child of the window and is found through it.
    auto* wiring = window.findChild<OverlayWiring*>();
    ASSERT_NE(wiring, nullptr);
    // Left to the window it would outlive the manager and the context, which the fixture destroys
    // before the harness. Deleting a child also takes it off its parent's list, so the window
    // doesn't delete it again.
    delete wiring;
}

TEST(OverlayWiringHookTest, TheProgramsHookRefusesAForeignOverlayManager) {
    // Satisfies the interface that the context accepts without being the OverlayManager that the
    // hook needs. The mismatch can't be caught at compile time, so the hook has to refuse it with
    // a logic_error.
    struct Foreign : ui::OverlayControl {
        bool game_focused() const override { return false; }
        void stop() override {}
    } foreign;
    test::WindowHarness harness;
    harness.make_window();
    ui::OverlayContext context{harness.shell->services(),
                               harness.shell->config_path(),
                               harness.shell->app_signals(),
                               *harness.window,
                               foreign,
                               harness.browser};
    EXPECT_THROW(make_ui_wiring().create_overlays(context), std::logic_error);
}

// --- Toggles and actions ----------------------------------------------------

TEST_F(OverlayWiringTest, TogglesKeepTheirObjectAndFollowActualVisibility) {
    auto& wiring = created_wiring();
    // Functions and not pointers, because the overlays don't exist until their first toggle.
    const std::vector<std::pair<QString, std::function<QWidget*()>>> toggled = {
        {"map", [&] { return static_cast<QWidget*>(wiring.map_overlay()); }},
        {"exchange", [&] { return static_cast<QWidget*>(wiring.exchange_overlay()); }},
        {"notifications", [&] { return static_cast<QWidget*>(wiring.notifications_overlay()); }},
    };
    for (const auto& [name, overlay_of] : toggled) {
        SCOPED_TRACE(name.toStdString());
        wiring.on_search_menu_action(name);
        QWidget* first = overlay_of();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        // An offset that no default place would match by itself; showing the overlay again must
        // keep it, so hiding must neither rebuild nor reposition the window.
        first->move(first->pos() + QPoint(7, 3));
        const QPoint place = first->pos();
        // The toast action and the menu action share one toggle: what one has shown, the other
        // hides.
        wiring.on_toast_action("overlay", name);
        EXPECT_FALSE(first->isVisible());
        wiring.on_search_menu_action(name);
        EXPECT_EQ(overlay_of(), first);
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->pos(), place);

        // Wanted but hidden with the game: a toggle keeps the wish instead of withdrawing it.
        game_in_view(false);
        EXPECT_FALSE(first->isVisible());
        // The toggle goes by what is on the screen. The overlay is hidden, so this asks for it to
        // be shown; flipping the stored wish instead would leave it hidden when the game returns.
        wiring.on_search_menu_action(name);
        game_in_view(true);
        EXPECT_TRUE(first->isVisible());
    }
}

TEST_F(OverlayWiringTest, ActionsOutsideTheKnownOnesDoNothing) {
    auto& wiring = created_wiring();
    // Covers an unknown overlay name, unknown action types, and addresses that are empty or of a
    // scheme that isn't passed to the browser.
    const std::vector<std::pair<QString, QString>> ignored = {
        {"overlay", "inventory"},      {"overlay", ""}, {"open", "map"}, {"", "map"}, {"url", "javascript:x"},
        {"url", "file:///etc/passwd"}, {"url", ""},
    };
    for (const auto& [type, data] : ignored) wiring.on_toast_action(type, data);
    wiring.on_search_menu_action("settings");
    // Names are matched with their case, so "Map" is not "map".
    wiring.on_search_menu_action("Map");
    // Null means that the ignored actions didn't even create an overlay, which is stricter than
    // checking that none is visible.
    EXPECT_EQ(wiring.map_overlay(), nullptr);
    EXPECT_EQ(wiring.exchange_overlay(), nullptr);
    EXPECT_EQ(wiring.notifications_overlay(), nullptr);
    EXPECT_TRUE(harness.browser.opened().empty());

    wiring.on_toast_action("url", "https://example.invalid/a?b=1");
    EXPECT_EQ(harness.browser.opened(), std::vector<std::string>{"https://example.invalid/a?b=1"});
}

TEST_F(OverlayWiringTest, OpeningTheMapAtALocationMakesItOnce) {
    auto& wiring = created_wiring();
    wiring.open_map_overlay_at("Calypso", 7);
    auto* map = wiring.map_overlay();
    ASSERT_NE(map, nullptr);
    // Hidden on purpose: opening at a location has to show the existing map again, not toggle it
    // or make another.
    map->set_wants_visible(false);
    wiring.open_map_overlay_at("Arkadia", 9);
    EXPECT_EQ(wiring.map_overlay(), map);
    EXPECT_TRUE(map->isVisible());
    // The request reached the map: it waits for Arkadia, or Arkadia is already chosen.
    EXPECT_TRUE(map->logic().pending_location_id() == std::optional<int64_t>(9) ||
                map->logic().current_slug() == std::optional<std::string>("arkadia"));
}

TEST_F(OverlayWiringTest, TheNotificationsOverlayListsTheWindowsNotificationsAndKeepsTheBellRight) {
    // The window gets its notification manager before the wiring is created, and the overlay then
    // lists the same notifications.
    harness.window->notif_manager_ = live.manager;
    for (int i = 0; i < 3; ++i) {
        live.bus.publish(api::trade_request_event, Json{{"id", i}, {"partner_name", "Partner"}});
        // Moves the clock so that the three notifications have different times.
        live.clock.advance(std::chrono::minutes(1));
    }
    harness.window->update_badge();
    auto* bell = harness.window->sidebar_->findChild<ui::BellButton*>();
    ASSERT_EQ(bell->unread_count(), 3);

    auto& wiring = created_wiring();
    emit manager->notifications_hotkey_pressed();
    auto* overlay = wiring.notifications_overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_EQ(overlay->rows().size(), 3u);
    QTest::mouseClick(overlay->rows()[0], Qt::LeftButton);
    // Clicking a row marks that one notification as read, 3 - 1 = 2, and the bell in the sidebar
    // follows without another call from the test.
    EXPECT_EQ(bell->unread_count(), 2);
}

// --- Dispatcher -------------------------------------------------------------

TEST_F(OverlayWiringTest, AVisibleUnpinnedDetailOverlayShowsTheNextEntityInPlace) {
    auto& wiring = created_wiring();
    wiring.on_overlay_result_selected(hit("Long Blade"));
    Json second = hit("Longtooth", "Mob");
    // An explicit false counts like a missing key: the visible overlay is reused. The key is still
    // taken out, so the navigation is compared with the item without it.
    second["_force_new"] = false;
    wiring.on_overlay_result_selected(second);
    ASSERT_EQ(created.size(), 1u);
    second.erase("_force_new");
    EXPECT_EQ(overlay_at(0)->navigations, std::vector<Json>{second});
    EXPECT_EQ(wiring.current_detail_overlay(), overlay_at(0));
}

TEST_F(OverlayWiringTest, PinnedOrForcedOverlaysStackByTheirCount) {
    struct Case {
        const char* what;
        bool auto_pin;
        bool pin_by_hand;
        bool force_new;
    };
    const Case cases[] = {
        {"pinned by hand", false, true, false},
        {"pinned by the setting", true, false, false},
        {"forced", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The overlays of the previous case would count for the stack and shift the indexes, so
        // each case starts from none.
        for (auto& overlay : created) delete overlay.data();
        created.clear();
        // Set before the overlays are opened, for the pinning by setting to apply to them.
        harness.shell->config().set_auto_pin_detail_overlay(c.auto_pin);
        auto& wiring = created_wiring();
        Json item = hit("Long Blade");
        if (c.force_new) item["_force_new"] = true;
        for (int i = 0; i < 3; ++i) {
            wiring.on_overlay_result_selected(item);
            // Pinned straight after opening, so that the next result finds a pinned overlay and
            // has to open a new one.
            if (c.pin_by_hand) overlay_at(static_cast<std::size_t>(i))->set_pinned(true);
        }
        ASSERT_EQ(created.size(), 3u);
        const QPoint origin = overlay_at(0)->pos();
        // The offset is 24 px in both directions for each overlay already standing: one gives 24,
        // two give 48.
        EXPECT_EQ(overlay_at(1)->pos(), origin + QPoint(24, 24));
        EXPECT_EQ(overlay_at(2)->pos(), origin + QPoint(48, 48));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(overlay_at(i)->navigations.empty());
            EXPECT_EQ(overlay_at(i)->opened_with, hit("Long Blade")) << "the key is gone";
            // Forcing a new overlay doesn't pin it; in that case the three stack but remain
            // unpinned.
            EXPECT_EQ(overlay_at(i)->pinned(), c.auto_pin || c.pin_by_hand);
        }
    }
}

TEST_F(OverlayWiringTest, ClosedAndGameHiddenOverlaysDoNotCountForTheStack) {
    auto& wiring = created_wiring();
    Json forced = hit("Long Blade");
    forced["_force_new"] = true;
    wiring.on_overlay_result_selected(forced);
    wiring.on_overlay_result_selected(forced);
    const QPoint origin = overlay_at(0)->pos();
    overlay_at(1)->close();
    // Closing schedules the deletion, and the tracked pointer turns null after this call has
    // carried it out.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(overlay_at(1), nullptr) << "closed entity overlays are released";
    wiring.on_overlay_result_selected(forced);
    // Three have been opened but one is gone, so one remains to be counted: an offset of 24 and
    // not 48.
    EXPECT_EQ(overlay_at(2)->pos(), origin + QPoint(24, 24));

    // With the game out of view nothing is visible at the pruning.
    game_in_view(false);
    // Hidden overlays are dropped from the count when the next one opens, so this one starts again
    // at the first place although others still exist.
    wiring.on_overlay_result_selected(forced);
    game_in_view(true);
    EXPECT_EQ(overlay_at(3)->pos(), origin);
}

TEST_F(OverlayWiringTest, SocietiesAndUsersReplaceOnlyAnUnpinnedVisiblePredecessor) {
    struct Case {
        const char* type;
        const char* kind;
        bool pinned;
        bool hidden;
        bool force_new;
        bool predecessor_closed;
    };
    // The predecessor closes in the plain case. Being pinned, being hidden with the game or a
    // forced new overlay each spare it.
    const Case cases[] = {
        {"Society", "society", false, false, false, true}, {"User", "profile", false, false, false, true},
        {"Society", "society", true, false, false, false}, {"User", "profile", true, false, false, false},
        {"Society", "society", false, true, false, false}, {"User", "profile", false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.pinned ? " pinned" : "") + (c.hidden ? " hidden" : "") +
                     (c.force_new ? " forced" : ""));
        for (auto& overlay : created) delete overlay.data();
        created.clear();
        auto& wiring = created_wiring();
        // The same name again still opens a new overlay.
        wiring.on_overlay_result_selected(Json{{"Name", "Miners"}, {"Type", c.type}});
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(overlay_at(0)->kind, c.kind);
        if (c.pinned) overlay_at(0)->set_pinned(true);
        // Hidden through the game and not closed, so the predecessor still exists but is not
        // visible when the next one opens.
        if (c.hidden) game_in_view(false);
        Json second{{"Name", "Miners"}, {"Type", c.type}};
        if (c.force_new) second["_force_new"] = true;
        wiring.on_overlay_result_selected(second);
        // Back in view, so that the next case starts with a visible overlay again.
        game_in_view(true);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(created.size(), 2u);
        // The tracked pointer is null exactly when the predecessor was closed and its deletion
        // carried out above.
        EXPECT_EQ(overlay_at(0) == nullptr, c.predecessor_closed);
        // Societies and profiles are opened by name, so neither the type nor the force key
        // arrives.
        EXPECT_EQ(overlay_at(1)->opened_with, (Json{{"Name", "Miners"}}));
    }
    wiring->on_overlay_result_selected(Json{{"Type", "User"}});
    // A reference without a name still opens an overlay, with an empty name.
    EXPECT_EQ(created.back()->opened_with, (Json{{"Name", ""}}));
}

TEST_F(OverlayWiringTest, AnyOtherTypeOrNoneOpensADetailOverlay) {
    auto& wiring = created_wiring();
    // No type, an unrelated type, a type that isn't text, and "society" in lower case: the
    // comparison with "Society" is exact.
    const Json references[] = {
        Json{{"Name", "A"}},
        Json{{"Name", "B"}, {"Type", "Mob"}},
        Json{{"Name", "C"}, {"Type", 5}},
        Json{{"Name", "D"}, {"Type", "society"}},
    };
    for (const auto& reference : references) {
        Json forced = reference;
        // Without this the first overlay, visible and unpinned, would take the later references in
        // place and no new one would appear.
        forced["_force_new"] = true;
        wiring.on_overlay_result_selected(forced);
        ASSERT_FALSE(created.empty());
        EXPECT_EQ(created.back()->kind, "detail");
        EXPECT_EQ(created.back()->opened_with, reference);
    }
}

TEST_F(OverlayWiringTest, NewOverlaysAreWiredBackIntoTheProgram) {
    auto& wiring = created_wiring();
    wiring.on_overlay_result_selected(hit("Long Blade"));
    auto* detail = overlay_at(0);
    // A middle-clicked link opens a new overlay and leaves this one unchanged.
    emit detail->open_entity(Json{{"Name", "Longtooth"}, {"Type", "Mob"}, {"_force_new", true}});
    ASSERT_EQ(created.size(), 2u);
    // The link asked for a new overlay. Without the key this visible, unpinned overlay would have
    // been navigated instead.
    EXPECT_TRUE(detail->navigations.empty());
    EXPECT_EQ(created.back()->opened_with, (Json{{"Name", "Longtooth"}, {"Type", "Mob"}}));

    // "Open in Wiki" and the profile's web button reach the window, which opens user pages in the browser.
    emit detail->open_in_wiki(Json{{"Name", "Ann"}, {"Type", "User"}});
    wiring.on_overlay_result_selected(Json{{"Name", "Bob"}, {"Type", "User"}});
    auto* profile = created.back().data();
    emit profile->open_profile_web(Json{{"Name", "Bob"}, {"Type", "User"}});
    // The order matters: the wiki request for Ann came first, the profile's web button for Bob
    // second.
    const auto opened = harness.browser.opened();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_TRUE(opened[0].ends_with("/users/Ann")) << opened[0];
    EXPECT_TRUE(opened[1].ends_with("/users/Bob")) << opened[1];

    // A profile's society link goes to the dispatcher too.
    emit profile->open_entity(Json{{"Name", "Miners"}, {"Type", "Society"}});
    EXPECT_EQ(created.back()->kind, "society");
}

TEST_F(OverlayWiringTest, ClosedOverlaysAreReleased) {
    // Puts the real entity overlays back, since this test is about their release and not about
    // what they are asked.
    factories = make_overlay_factories();
    harness.shell->config().set_auto_pin_detail_overlay(true);
    auto& wiring = created_wiring();
    for (int i = 0; i < 500; ++i) {
        wiring.on_overlay_result_selected(hit("Item " + std::to_string(i)));
        // Closing only schedules the deletion, and nothing in the loop carries it out, so the
        // check depends on the flush below.
        wiring.current_detail_overlay()->close();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int live = 0;
    // Looks through the application's top-level widgets instead of a list kept by the test, so an
    // overlay that nobody tracks any more would be found too.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<overlay::EntityOverlay*>(widget) != nullptr) ++live;
    EXPECT_EQ(live, 0);
    // The wiring's pointer to the latest detail overlay must be cleared when that overlay is
    // destroyed, or the next result would use a deleted window.
    EXPECT_EQ(wiring.current_detail_overlay(), nullptr);
}

// --- Loadout ----------------------------------------------------------------

TEST(NewLoadoutTest, WrapsTheRecordInTheAccountWireForm) {
    // The record goes unchanged under "data". The outer name is taken from "Name" if it is text
    // and is "New Loadout" otherwise; the outer "public" is true for the boolean true alone, so 1
    // and "true" both give false.
    const std::vector<std::pair<Json, Json>> cases = {
        {Json{{"Weapon", "X"}},
         Json{{"name", "New Loadout"}, {"data", {{"Weapon", "X"}}}, {"public", false}}},
        {Json{{"Name", "Mine"}, {"public", true}},
         Json{{"name", "Mine"}, {"data", {{"Name", "Mine"}, {"public", true}}}, {"public", true}}},
        {Json{{"public", 1}}, Json{{"name", "New Loadout"}, {"data", {{"public", 1}}}, {"public", false}}},
        {Json{{"Name", 3}, {"public", "true"}},
         Json{{"name", "New Loadout"}, {"data", {{"Name", 3}, {"public", "true"}}}, {"public", false}}},
    };
    for (const auto& [loadout, body] : cases)
        EXPECT_EQ(loadout::wrap_loadout_for_account(loadout), body) << loadout.dump();
}

TEST(EntityReferenceTest, ForceNewIsTakenOutAndTrueOnlyForTheBoolean) {
    const std::vector<std::pair<Json, bool>> cases = {
        {Json{{"Name", "A"}, {"_force_new", true}, {"Id", 1}}, true},
        {Json{{"Name", "A"}, {"_force_new", false}, {"Id", 1}}, false},
        {Json{{"Name", "A"}, {"_force_new", 1}, {"Id", 1}}, false},
        {Json{{"Name", "A"}, {"_force_new", "true"}, {"Id", 1}}, false},
        {Json{{"Name", "A"}, {"Id", 1}}, false},
    };
    // Copied by value because take_force_new() changes its argument while the cases are const.
    for (auto [ref, forced] : cases) {
        EXPECT_EQ(overlay::take_force_new(ref), forced);
        EXPECT_EQ(ref, (Json{{"Name", "A"}, {"Id", 1}})) << "the other keys keep their order";
    }
    // A name that isn't text reads as empty, as does one asked of an array below, so callers get a
    // string without checking the reference's shape first.
    EXPECT_EQ(overlay::ref_name(Json{{"Name", 5}}), "");
    EXPECT_EQ(overlay::ref_type(Json{{"Type", "Mob"}}), "Mob");
    EXPECT_EQ(overlay::ref_name(Json::array()), "");
}

}  // namespace
}  // namespace vardant::app
