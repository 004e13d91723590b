// vardant-overlay-probe: the overlay layer on its own, for tests and the idle
// soak under a real X server. A real OverlayManager with the program's backend
// choice (VARDANT_OVERLAY_STANDIN), one opaque magenta test overlay, toasts, an
// optional notifications overlay and confirmation overlays on demand.
//
// stdout: "ready", "polling true|false", "game_focus_changed true|false",
// "hotkey search|map|exchange|notifications", "confirmed", "cancelled" and the
// answers to the commands below.
// stdin, one command a line: "want 0|1", "pause", "resume",
// "toast <source> <title>", "notify <partner>", "confirm", "front", "release",
// "clickthrough", "sync", "quit". End of input quits too.
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <QCoreApplication>
#include <QTimer>

#include "client/api/api_events.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/notifications/manager.h"
#include "client/overlay/confirm_overlay.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/overlay_widget.h"
#include "client/overlay/toast_manager.h"
#include "client/platform/desktop_windows.h"
#include "client/ui/guarded_application.h"

namespace {

using namespace vardant;

// endl flushes, so a program reading through a pipe gets each line at once instead of when a
// buffer fills. The stdin thread never calls this itself; it only posts work to the GUI thread.
void say(const std::string& line) { std::cout << line << std::endl; }

const char* yes_no(bool value) { return value ? "true" : "false"; }

// Holds the whole overlay layer and is used on the GUI thread only. The constructor wires the
// manager's signals to output lines, run() turns each input line into one action, and later
// effects such as a confirmation's answer are printed by their signal handlers.
class Probe {
public:
    Probe(const std::filesystem::path& config_path, bool with_notifications)
        : config_path_(config_path), config_(load_config(config_path)) {
        // Pixels then never depend on a compositor.
        config_.set_overlay_opacity(1.0);
        manager_ = std::make_unique<overlay::OverlayManager>(config_);
        // Toasts follow the game: they are hidden while it is out of view and come back with it.
        QObject::connect(manager_.get(), &overlay::OverlayManager::game_focus_changed, [this](bool in_view) {
            say(std::string("game_focus_changed ") + yes_no(in_view));
            toasts_->set_visible(in_view);
        });
        // Pairs each hotkey signal with the word printed for it; a further hotkey needs just one
        // more row.
        const std::pair<void (overlay::OverlayManager::*)(), const char*> hotkeys[] = {
            {&overlay::OverlayManager::search_hotkey_pressed, "search"},
            {&overlay::OverlayManager::map_hotkey_pressed, "map"},
            {&overlay::OverlayManager::exchange_hotkey_pressed, "exchange"},
            {&overlay::OverlayManager::notifications_hotkey_pressed, "notifications"}};
        // The lambda keeps its own string, as the loop variables are gone by the time a signal
        // arrives.
        for (const auto& [signal, name] : hotkeys)
            QObject::connect(manager_.get(), signal, [name = std::string(name)] { say("hotkey " + name); });

        test_overlay_ = std::make_unique<overlay::OverlayWidget>(
            overlay::OverlayWidgetArgs{config_, config_path_, "search_overlay_position", manager_.get()});
        test_overlay_->setWindowTitle("Vardant Test Overlay");
        // One flat colour and square corners, so there are no rounded, blended edge pixels for a
        // test of the screen to allow for.
        test_overlay_->container()->setStyleSheet("background-color: #ff00ff; border-radius: 0px;");
        test_overlay_->setFixedSize(200, 100);
        test_overlay_->set_wants_visible(true);

        toasts_ = std::make_unique<overlay::ToastManager>(config_);
        if (with_notifications) {
            // Listens on the same bus that the "notify" command publishes to. Without the flag
            // both pointers stay null, and "notify" still publishes but has no notification
            // manager here to show it.
            notif_manager_ = std::make_shared<notifications::NotificationManager>(config_, bus_);
            notif_manager_->set_live();
            notifications_ = std::make_unique<overlay::NotificationsOverlay>(
                overlay::NotificationsOverlayArgs{config_, config_path_, notif_manager_, manager_.get()});
            notifications_->set_wants_visible(true);
        }
    }

    // Stopped by hand before any member goes, while the toasts and overlays that its signals reach
    // still exist.
    ~Probe() { manager_->stop(); }

    // main() calls this before it starts the stdin thread, so both lines come ahead of any
    // command's answer.
    void announce() const {
        say("ready");
        say(std::string("polling ") + yes_no(manager_->polling()));
    }

    // Runs one command on the GUI thread.
    void run(const std::string& line) {
        // Splits at the first space only: "toast mail New letter" gives the command "toast" and
        // the rest "mail New letter". Without a space, substr(0, npos) takes the whole line and
        // the rest is empty.
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        // Can be null; the commands that use it check for that and still print an answer, so the
        // driving program is not left waiting.
        platform::DesktopWindows* desktop = manager_->desktop_windows();
        // winId() makes Qt create the native window if there is none yet, so the handle is usable
        // even before the overlay was shown.
        const auto handle = static_cast<platform::NativeWindow>(test_overlay_->winId());
        if (command == "want") {
            // Anything but "1" hides the overlay, a missing argument included.
            test_overlay_->set_wants_visible(rest == "1");
        } else if (command == "pause" || command == "resume") {
            manager_->set_polling(command == "resume");
        } else if (command == "toast") {
            toasts_->show_toast(toast(rest));
        } else if (command == "notify") {
            // Counting up gives each request an id of its own, starting at 1, so that repeated
            // ones are not taken for the same trade. The partner name is the whole rest of the
            // line and may contain spaces.
            bus_.publish(api::trade_request_event, Json{{"id", ++trade_id_}, {"partner_name", rest}});
        } else if (command == "confirm") {
            confirm();
        } else if (command == "front") {
            if (!desktop) return say("front none");
            // Raising and activating are passed in as a callback, leaving it to the desktop
            // backend when to run them. Every result other than `brought` is printed as "already".
            const auto result = desktop->bring_to_front(handle, [this] {
                test_overlay_->raise();
                test_overlay_->activateWindow();
            });
            say(result == platform::FrontResult::brought ? "front brought" : "front already");
        } else if (command == "release") {
            // A missing desktop backend short-circuits to "release false".
            say(std::string("release ") + yes_no(desktop && desktop->give_focus_to_game()));
        } else if (command == "clickthrough") {
            click_through(desktop, handle);
        } else if (command == "sync") {
            // Posted behind everything queued so far, the hotkeys' signals included.
            QTimer::singleShot(0, [] { say("sync"); });
        } else if (command == "quit") {
            QCoreApplication::quit();
        } else if (!command.empty()) {
            // Blank lines are ignored, while an unknown word is answered, which makes a typo in a
            // test script visible.
            say("unknown " + command);
        }
    }

private:
    // "<source> <title>" as a notification of now.
    notifications::Notification toast(const std::string& text) {
        // "mail New letter" gives the source "mail" and the title "New letter"; "mail" alone gives
        // an empty title. The running number keeps the ids apart: "probe-1", "probe-2" and so on.
        const auto space = text.find(' ');
        notifications::Notification notification;
        notification.id = "probe-" + std::to_string(++toast_id_);
        notification.source = text.substr(0, space);
        notification.title = space == std::string::npos ? "" : text.substr(space + 1);
        notification.timestamp = system_clock().local_now();
        return notification;
    }

    void confirm() {
        // Deletes itself once answered.
        auto* dialog = new overlay::ConfirmOverlay(
            overlay::ConfirmOverlayArgs{config_, config_path_, manager_.get(), "Confirm", "Probe question?"});
        // These handlers capture nothing, so they depend on neither the probe nor this call, which
        // returns long before the user answers.
        QObject::connect(dialog, &overlay::ConfirmOverlay::confirmed, [] { say("confirmed"); });
        QObject::connect(dialog, &overlay::ConfirmOverlay::cancelled, [] { say("cancelled"); });
        dialog->set_wants_visible(true);
    }

    // No desktop backend and a backend that cannot do it give the same answer. The switch has no
    // default, so a compiler can warn when an outcome is added.
    static void click_through(platform::DesktopWindows* desktop, platform::NativeWindow handle) {
        if (!desktop) return say("clickthrough not_supported");
        const platform::ClickThrough result = desktop->make_click_through(handle);
        switch (result.outcome) {
            case platform::ClickThrough::Outcome::done:
                return say("clickthrough done");
            case platform::ClickThrough::Outcome::not_supported:
                return say("clickthrough not_supported");
            case platform::ClickThrough::Outcome::failed:
                return say("clickthrough failed " + result.reason);
        }
    }

    std::filesystem::path config_path_;
    AppConfig config_;
    EventBus bus_;
    int trade_id_ = 0;
    int toast_id_ = 0;
    // Declared before the toasts and overlays and so destroyed after them; the overlays were given
    // a raw pointer to it. The settings and the bus stand further up and outlive them all.
    std::unique_ptr<overlay::OverlayManager> manager_;
    std::unique_ptr<overlay::ToastManager> toasts_;
    std::unique_ptr<overlay::OverlayWidget> test_overlay_;
    std::shared_ptr<notifications::NotificationManager> notif_manager_;
    std::unique_ptr<overlay::NotificationsOverlay> notifications_;
};

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path config_path = "config.json";
    bool with_notifications = false;
    CLI::App cli{"The in-game overlay layer with one test overlay, driven through stdin."};
    cli.add_option("--config", config_path, "Settings file (positions are saved into it)");
    cli.add_flag("--notifications", with_notifications, "Also show a notifications overlay");
    // Returns from main() on --help or a bad argument, before any window or thread exists.
    CLI11_PARSE(cli, argc, argv);

    log::init(false);
    ui::GuardedApplication app(argc, argv);
    // Widgets need a running application object, so the probe is made after `app` and, as a later
    // local, destroyed before it.
    Probe probe(config_path, with_notifications);
    probe.announce();

    // Blocking reads stay off the GUI thread; each line is handed over queued.
    ThreadHandle reader = start_thread(
        "probe-stdin",
        [&app, &probe] {
            std::string line;
            // Reading stops right after "quit" is handed over. Another getline would block on an
            // open stdin, and the join below would then not return.
            bool quit = false;
            while (!quit && std::getline(std::cin, line)) {
                quit = line == "quit";
                // The line is captured by copy, since the next getline overwrites it. Queued calls
                // to the same object run in the order they were posted, so commands keep their
                // input order.
                QMetaObject::invokeMethod(
                    &app, [&probe, line] { probe.run(line); }, Qt::QueuedConnection);
            }
            // At end of input the quit is posted behind the commands already queued, so those
            // still run. After a "quit" line the command itself ends the loop.
            if (!quit)
                QMetaObject::invokeMethod(
                    &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        },
        true);
    const int status = QCoreApplication::exec();
    // The thread uses `app` and `probe` by reference, so it must have ended before they go out of
    // scope.
    reader.join();
    return status;
}
