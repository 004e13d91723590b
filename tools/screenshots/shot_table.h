#pragma once
// The screenshot tool's one table of shots. Each subsystem adds its own rows
// (its own names) to shot_table.cpp; the tool runs them in table order.
#include <QImage>

class QWidget;

#include <functional>
#include <string>
#include <vector>

namespace vardant::ui {
class MainWindow;
}  // namespace vardant::ui

namespace vardant::test {
class ShellServices;
}  // namespace vardant::test

namespace vardant::fake {
class FakeService;
}  // namespace vardant::fake

namespace vardant::tools {

// What a shot works with: the real window on the in-process fake service.
struct ShotContext {
    ui::MainWindow& window;
    test::ShellServices& shell;
    // Runs the event loop until the fake service had no request for 500 ms
    // (at most 10 s); false when it never got quiet.
    std::function<bool()> wait_until_quiet;
    // The in-process fake web service the window talks to.
    fake::FakeService& fake;
};

// How long a shot waits for its data, in milliseconds.
inline constexpr int SHOT_WAIT_MS = 10000;

// True once no visible label in `root` says that something still loads (a
// map picture decodes after its request ended).
bool done_loading(const QWidget& root);

// Shows a window, waits until it is exposed and grabs it; a null image when it never shows.
QImage shown_window_image(QWidget& window);

struct Shot {
    // The file is "<name>.png".
    std::string name;
    // What it shows, for the index page.
    std::string view;
    // The fake service's fixture folder it needs, relative to tests/fixtures.
    std::string fixture;
    // A null image counts as a failed shot; so does an exception.
    std::function<QImage(ShotContext&)> take;
};

const std::vector<Shot>& shot_table();

}  // namespace vardant::tools
