#pragma once
// The windowed run: one copy per user, the look, the terms, sign-in or
// offline, the web clients, the signal bridge, the main window, the workers
// and the overlay layer; then the Qt event loop; then the shutdown in a fixed
// order under a forced-exit timer. Everything runs on the GUI thread; the
// interrupt reaches it through the stop signal's pipe. The first interrupt
// quits the main loop (before the loop runs it has no effect); the second
// ends the process at once with status 1, from any state.
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/app/app_wiring.h"
#include "client/app/single_instance.h"
#include "client/core/worker.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/ui_wiring.h"
#include "client/ui/widgets/splash_screen.h"

class QSocketNotifier;

namespace vardant {
class AppServices;
}

namespace vardant::platform {
class CredentialBackend;
class DesktopShell;
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::auth {
class TokenStore;
}

namespace vardant::ui {
class AppSignals;
class DialogPort;
class MainWindow;
}  // namespace vardant::ui

namespace vardant::app {

// The process's identity on the Windows task bar, set before any window shows.
inline constexpr char APP_USER_MODEL_ID[] = "Vardant.Client.1";

struct WindowedTiming {
    SingleInstanceTiming instance;
    std::chrono::milliseconds forced_exit{5000};
    ui::SplashTiming splash;
};

// Seams for tests; null or empty means the system's own.
struct WindowedSeams {
    platform::CredentialBackend* credentials = nullptr;
    platform::UrlOpener* url_opener = nullptr;
    platform::DesktopShell* desktop_shell = nullptr;
    // The boxes of the start-up and of the main window.
    ui::DialogPort* dialogs = nullptr;
    ui::TrayFactory make_tray;
    QString instance_name = QString::fromUtf8(SINGLE_INSTANCE_SERVER_NAME);
    // Told the name of each shutdown step as it starts.
    std::function<void(const std::string& step)> on_shutdown_step;
    WindowedTiming timing;
};

// Stands in for the overlay manager until the overlay layer provides one:
// the game is never in front and there is nothing to stop.
class NullOverlayManager final : public ui::OverlayControl {
public:
    bool game_focused() const override { return false; }
    void stop() override {}
};

class WindowedStartup {
public:
    WindowedStartup(AppServices& services, std::filesystem::path config_path, bool allow_multiple,
                    const AppWiring& wiring, ui::UiWiring ui_wiring, WindowedSeams seams = {});
    ~WindowedStartup();
    WindowedStartup(const WindowedStartup&) = delete;
    WindowedStartup& operator=(const WindowedStartup&) = delete;

    // Needs a QApplication. Returns 0 after an early end (another copy runs,
    // terms declined, splash closed), else the event loop's code, or 1 when a
    // shutdown step failed.
    int run();

    void on_sigint();
    void handle_ipc_connection();

    ui::MainWindow* main_window() const { return window_.get(); }

private:
    int start_and_run();
    int shut_down(int loop_code);
    bool run_step(const char* name, const std::function<void()>& step);
    void create_overlays();

    AppServices& services_;
    std::filesystem::path config_path_;
    bool allow_multiple_;
    const AppWiring& wiring_;
    ui::UiWiring ui_wiring_;
    WindowedSeams seams_;

    std::unique_ptr<platform::DesktopShell> own_desktop_shell_;
    // The seam's shell or the system's, one for every window of the run.
    platform::DesktopShell* desktop_shell_ = nullptr;
    std::unique_ptr<platform::CredentialBackend> own_credentials_;
    std::unique_ptr<platform::UrlOpener> own_url_opener_;
    std::unique_ptr<ui::DialogPort> own_dialogs_;
    std::unique_ptr<QSocketNotifier> interrupt_notifier_;
    std::unique_ptr<SingleInstanceServer> server_;
    std::unique_ptr<ui::AppSignals> signals_;
    std::unique_ptr<ui::MainWindow> window_;
    WorkerList workers_;
    std::shared_ptr<ui::OverlayControl> overlay_manager_;
    // Lives until the shutdown ended: the overlay creation may keep a reference.
    std::unique_ptr<ui::OverlayContext> overlay_context_;
};

// Tells the user in a box why the program cannot start; makes a Qt
// application for it when there is none. Nothing when no screen can be reached.
void show_startup_failure(int& argc, char** argv, const std::string& title, const std::string& text);

// Creates the Qt application ("Vardant", runs on with no window open),
// registers it with the crash reporter and runs the start-up on it.
int run_gui(int& argc, char** argv, AppServices& services, const std::string& config_path,
            bool allow_multiple, const AppWiring& wiring, const ui::UiWiring& ui_wiring);

}  // namespace vardant::app
