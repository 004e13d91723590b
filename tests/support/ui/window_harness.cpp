#include "tests/support/ui/window_harness.h"

#include <QTest>

namespace vardant::test {

WindowHarness::WindowHarness(ShellServicesOptions options) {
    if (options.folder.empty()) options.folder = home.path();
    shell = std::make_unique<ShellServices>(std::move(options));
}

// In the program's order: the web clients close before the window goes, so
// the window's wait for its own calls under way ends at once.
WindowHarness::~WindowHarness() {
    shell->close_clients();
    window.reset();
    shell.reset();
}

ui::MainWindow& WindowHarness::make_window(std::optional<ui::UiWiring> wiring) {
    ui::MainWindowArgs args{shell->services(), shell->config_path(), shell->app_signals()};
    args.wiring = wiring ? std::move(*wiring) : fake_page_wiring(journal);
    args.url_opener = &browser;
    args.desktop_shell = &desktop;
    args.timing = timing;
    args.dialogs = dialogs;
    args.make_sound = sound.factory();
    args.make_tray = [this] {
        auto fake = std::make_unique<FakeTray>();
        tray = fake.get();
        return fake;
    };
    window = std::make_unique<ui::MainWindow>(std::move(args));
    return *window;
}

bool WindowHarness::show_window() {
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

}  // namespace vardant::test
