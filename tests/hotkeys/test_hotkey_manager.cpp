// The hotkey manager with the program's empty action table and, through a
// fake keyboard hook, with a table of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/hotkeys/hotkey_events.h"
#include "client/hotkeys/hotkey_manager.h"
#include "client/platform/fake/fake_keyboard_hook.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

using namespace vardant::hotkeys;

namespace vardant::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Availability = platform::KeyboardHook::Availability;

// Pairs a setting's name with the action published for it. Registration follows the order of the
// rows, and the exact lists expected below depend on that.
const HotkeyActionTable kTestTable = {
    {"hotkey_ocr_scan", "ocr_scan"},
    {"hotkey_start_hunt", "start_hunt"},
    {"hotkey_stop_hunt", "stop_hunt"},
    {"hotkey_manual_mob_name", "manual_mob_name"},
};

class HotkeyManagerTest : public ::testing::Test {
protected:
    // The members exist before this body runs, so the log capture is already in place when logging
    // is initialised.
    HotkeyManagerTest() {
        log::init(true);
        config.update([](AppConfigValues& values) {
            values.hotkey_ocr_scan = "ctrl+shift+o";
            // An empty combination is passed over without a hook call or a log line, so the four
            // rows of the table give three attempts to register.
            values.hotkey_start_hunt = "";
            values.hotkey_stop_hunt = "ctrl+x";
            values.hotkey_manual_mob_name = "ctrl+m";
        });
    }

    ScopedHome home;
    LogCapture logs;
    AppConfig config;
    EventBus bus;
};

// No table is passed, so the combinations set in the fixture have no action to belong to and the
// hook is never called.
TEST_F(HotkeyManagerTest, WithTheProgramsTableNothingRegistersAndStoppingTwiceIsHarmless) {
    auto hook = std::make_shared<platform::FakeKeyboardHook>();
    HotkeyManager manager(config, bus, hook);
    manager.start();
    manager.stop();
    manager.stop();
    EXPECT_THAT(hook->calls(), IsEmpty());
    EXPECT_THAT(logs.lines(), IsEmpty());
}

TEST_F(HotkeyManagerTest, OnThisSystemTheDefaultHookSkipsSilently) {
    // A null hook leaves the manager to its default one. Unlike the unavailable fake hook further
    // down, this must not even log a warning.
    HotkeyManager manager(config, bus, nullptr, kTestTable);
    manager.start();
    manager.stop();
    EXPECT_THAT(manager.registered(), IsEmpty());
    EXPECT_THAT(logs.lines(), IsEmpty());
}

TEST_F(HotkeyManagerTest, RegistersEachConfiguredCombinationAndGoesOnAfterAFailure) {
    auto hook = std::make_shared<platform::FakeKeyboardHook>();
    // Has to come before start(), which is where the combinations are added.
    hook->refuse("ctrl+x", "taken");
    HotkeyManager manager(config, bus, hook, kTestTable);
    manager.start();
    EXPECT_THAT(manager.registered(), ElementsAre("ctrl+shift+o", "ctrl+m"));
    EXPECT_THAT(logs.lines(), ElementsAre("[Vardant.Hotkeys] Registered: ctrl+shift+o -> ocr_scan",
                                          "[Vardant.Hotkeys] Failed to register ctrl+x: taken",
                                          "[Vardant.Hotkeys] Registered: ctrl+m -> manual_mob_name"));
    manager.stop();
    manager.stop();
    // The refused ctrl+x was tried but never held, so stop() removes only the two that succeeded.
    // The second stop() finds nothing left and adds no further call.
    EXPECT_THAT(hook->registered(), IsEmpty());
    EXPECT_THAT(hook->calls(), ElementsAre("add ctrl+shift+o", "add ctrl+x", "add ctrl+m",
                                           "remove ctrl+shift+o", "remove ctrl+m"));
}

TEST_F(HotkeyManagerTest, APressPublishesTheActionOnTheHooksThread) {
    auto hook = std::make_shared<platform::FakeKeyboardHook>();
    HotkeyManager manager(config, bus, hook, kTestTable);
    manager.start();
    std::vector<std::string> seen;
    // Declared after the vector its handler writes to, so it is destroyed first and the handler
    // cannot outlive the vector.
    Subscription subscription(bus, hotkey_triggered_event, [&](const HotkeyTriggered& pressed) {
        seen.push_back(pressed.action + " on " + current_thread_name());
    });
    // The thread's name turns up in the recorded text, which proves that the handler runs inside
    // press() and is not handed to another thread. Subscribers must therefore expect to be called
    // off the main thread.
    auto hook_thread = start_thread("keyboard-hook", [&] { hook->press("ctrl+shift+o"); });
    // Joining first makes it sound to read the vector here without a lock.
    hook_thread.join();
    EXPECT_THAT(seen, ElementsAre("ocr_scan on keyboard-hook"));
    manager.stop();
}

TEST_F(HotkeyManagerTest, AnUnavailableHookGivesOneWarningAndNoRegistration) {
    auto hook = std::make_shared<platform::FakeKeyboardHook>(Availability::unavailable);
    HotkeyManager manager(config, bus, hook, kTestTable);
    manager.start();
    manager.stop();
    EXPECT_THAT(hook->calls(), IsEmpty());
    // One line covers the whole table, although three combinations are configured.
    EXPECT_THAT(logs.lines(),
                ElementsAre("[Vardant.Hotkeys] Global keyboard hook not available, hotkeys skipped"));
}

TEST_F(HotkeyManagerTest, ReloadRegistersTheNewSettings) {
    auto hook = std::make_shared<platform::FakeKeyboardHook>();
    HotkeyManager manager(config, bus, hook, kTestTable);
    manager.start();
    // A separate config, so the new values can only come from the argument to reload() and not
    // from the config the manager was built with.
    AppConfig changed;
    changed.set_hotkey_ocr_scan("f8");
    changed.set_hotkey_stop_hunt("");
    changed.set_hotkey_manual_mob_name("");
    manager.reload(changed);
    // The old ctrl+shift+o and ctrl+m must be gone, so reload() replaces the earlier registrations
    // and does not add to them.
    EXPECT_THAT(hook->registered(), ElementsAre("f8"));
    manager.stop();
}

}  // namespace
}  // namespace vardant::test
