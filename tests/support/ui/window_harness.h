#pragma once
// A main window for tests: its own services in a temporary home, journaling
// fake pages (or a given table), a recording browser, desktop shell and tray.
#include "client/platform/fake/fake_desktop_shell.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/shell/main_window.h"
#include "tests/support/journal.h"
#include "tests/support/scoped_home.h"
#include "tests/support/ui/fake_pages.h"
#include "tests/support/ui/fake_tray.h"
#include "tests/support/ui/recording_sound.h"
#include "tests/support/ui/shell_services.h"

#include <memory>

namespace vardant::test {

class WindowHarness {
public:
    explicit WindowHarness(ShellServicesOptions options = {});
    ~WindowHarness();

    // Builds the window (hidden) on `wiring`; the fake pages' table when empty.
    ui::MainWindow& make_window(std::optional<ui::UiWiring> wiring = std::nullopt);
    // Shows the window; true once it is exposed.
    [[nodiscard]] bool show_window();

    ScopedHome home;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::unique_ptr<ShellServices> shell;
    platform::RecordingUrlOpener browser;
    platform::FakeDesktopShell desktop;
    // Read by make_window.
    ui::ShellTiming timing;
    // Read by make_window; null: the system's boxes.
    ui::DialogPort* dialogs = nullptr;
    RecordingSound sound;
    // Made at the window's first show.
    FakeTray* tray = nullptr;
    std::unique_ptr<ui::MainWindow> window;
};

}  // namespace vardant::test
