/*
 * Takes the windowed program from its first checks to a closed database. run() arms the interrupt
 * handling around start_and_run(), which builds the parts in an order where later ones use earlier
 * ones, runs the event loop and hands its code to shut_down(). An early end skips shut_down(), so
 * each such return closes the database itself. Where a seam is given it is used, else an own
 * object is made and kept in a member, because the window and the overlay context go on using it
 * after the step that chose it.
 */
#include "client/app/windowed_startup.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/app/app.h"
#include "client/app/forced_exit_timer.h"
#include "client/app/splash_flow.h"
#include "client/auth/oauth_client.h"
#include "client/auth/token_store.h"
#include "client/core/app_services.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/failure_text.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/platform/desktop_shell.h"
#include "client/platform/qt/keychain_credential_backend.h"
#include "client/platform/qt/qt_url_opener.h"
#include "client/platform/stop_signal.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/qt_crash_presenter.h"
#include "client/ui/dialogs/tos_dialog.h"
#include "client/ui/guarded_application.h"
#include "client/ui/icons.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "client/ui/utf8_text.h"

namespace vardant::app {

namespace {

// The look every window of the run shares.
void apply_look() {
    QApplication::setWindowIcon(ui::icons::vardant_logo_icon(32));
    ui::theme::apply_application_look();
}

// A Qt application without a screen ends the process; the failure is in the log anyway.
bool screen_reachable() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    // One of the three is enough. QT_QPA_PLATFORM counts too, since it can name a platform that
    // needs no display, such as "offscreen".
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#endif
}

}  // namespace

// The services and the app wiring are kept as references and must outlive this object; the path,
// the UI wiring and the seams are its own copies.
WindowedStartup::WindowedStartup(AppServices& services, std::filesystem::path config_path,
                                 bool allow_multiple, const AppWiring& wiring, ui::UiWiring ui_wiring,
                                 WindowedSeams seams)
    : services_(services),
      config_path_(std::move(config_path)),
      allow_multiple_(allow_multiple),
      wiring_(wiring),
      ui_wiring_(std::move(ui_wiring)),
      seams_(std::move(seams)) {}

// Defined here because the header only declares several of the types held by unique_ptr, and
// deleting them needs their full definition. Members go in reverse order of declaration, so the
// window is destroyed before the signals it was given.
WindowedStartup::~WindowedStartup() = default;

int WindowedStartup::run() {
    auto& stop_signal = platform::StopSignal::install();
    // Only interrupts of this run count; the second ends the process even while the GUI thread is blocked.
    stop_signal.exit_on_arrival(stop_signal.count() + 2, 1);
    // Turns a readable pipe into a call on the GUI thread, where Qt may be used.
    interrupt_notifier_ = std::make_unique<QSocketNotifier>(stop_signal.read_fd(), QSocketNotifier::Read);
    QObject::connect(interrupt_notifier_.get(), &QSocketNotifier::activated, [this] { on_sigint(); });
    const int status = start_and_run();
    interrupt_notifier_.reset();
    stop_signal.clear_exit_on_arrival();
    return status;
}

void WindowedStartup::on_sigint() {
    auto& stop_signal = platform::StopSignal::install();
    // Empties the pipe without blocking. Left readable, it would make the notifier fire again and
    // again.
    while (stop_signal.wait(std::chrono::milliseconds(0))) {
    }
    // Ends only the main loop; before it runs this does nothing, and the
    // dialogs' own loops go on.
    QCoreApplication::quit();
}

void WindowedStartup::handle_ipc_connection() {
    // The window is null until start_and_run() has built it, and this can be called before that.
    if (window_) window_->bring_to_front();
}

int WindowedStartup::start_and_run() {
    if (!seams_.desktop_shell) own_desktop_shell_ = platform::make_desktop_shell();
    // From here on the plain pointer is used, whoever owns the shell.
    desktop_shell_ = seams_.desktop_shell ? seams_.desktop_shell : own_desktop_shell_.get();
    desktop_shell_->set_app_user_model_id(APP_USER_MODEL_ID);

    auto& logger = log::get_logger("App");
    const QString address = single_instance_address(seams_.instance_name);
    // Asked before the server below listens, because listening would take the address from the
    // running copy. With allow_multiple_ the question is skipped and this copy takes the address
    // over.
    if (!allow_multiple_ && request_running_instance(address, seams_.timing.instance)) {
        logger.info("Another instance is running — requesting foreground");
        services_.database().close();
        return 0;
    }
    server_ = std::make_unique<SingleInstanceServer>(seams_.timing.instance);
    server_->listen(address);  // without the lock the run goes on

    apply_look();

    if (!seams_.url_opener) own_url_opener_ = std::make_unique<platform::QtUrlOpener>();
    platform::UrlOpener& opener = seams_.url_opener ? *seams_.url_opener : *own_url_opener_;
    if (!seams_.dialogs) own_dialogs_ = std::make_unique<ui::QtDialogPort>();
    ui::DialogPort& dialogs = seams_.dialogs ? *seams_.dialogs : *own_dialogs_;
    // Before the terms: a settings file that could not be read is why they are asked again.
    for (const StartupNotice& notice : services_.startup_notices())
        dialogs.warning(nullptr, ui::qs(notice.title), ui::qs(notice.text));

    AppConfig& config = services_.settings();
    // Compared for inequality, so a change of the terms' version in either direction asks again.
    if (config.tos_accepted_version() != ui::TOS_VERSION) {
        ui::TosDialog terms(opener);
        if (terms.exec() != QDialog::Accepted) {
            services_.database().close();
            return 0;
        }
        config.set_tos_accepted_version(ui::TOS_VERSION);
        // Saved at once, so a user who accepts and then closes the splash is not asked again at
        // the next start.
        save_config(config, config_path_);
    }

    if (!seams_.credentials) own_credentials_ = std::make_unique<platform::KeychainCredentialBackend>();
    platform::CredentialBackend& credentials = seams_.credentials ? *seams_.credentials : *own_credentials_;
    auth::OAuthOptions oauth_options;
    oauth_options.clock = &services_.clock();
    auto oauth = auth::OAuthClient::create(config, services_.bus(), auth::TokenStore(credentials), opener,
                                           oauth_options);
    services_.set_oauth_client(oauth);
    // The splash appears only when there is no sign-in yet. It returns true just for closing;
    // going on offline returns false and the start continues without a sign-in.
    if (!oauth->is_authenticated() &&
        show_splash(oauth, services_.bus(), *desktop_shell_, seams_.timing.splash)) {
        services_.database().close();
        return 0;
    }

    // Made when offline as well. shut_down() closes both clients without checking for them, so
    // both must be set before the loop runs.
    services_.set_vardant_client(std::make_shared<api::VardantClient>(config, *oauth, &services_.bus()));
    api::DataClientOptions data_options;
    data_options.clock = &services_.clock();
    services_.set_data_client(std::make_shared<api::DataClient>(config, data_options));
    signals_ = std::make_unique<ui::AppSignals>();
    // Wired before the window and the workers exist, so what they publish on the bus already finds
    // the bridge in place.
    ui::wire_signals(*signals_, services_.bus());

    window_ = std::make_unique<ui::MainWindow>(ui::MainWindowArgs{.services = services_,
                                                                  .config_path = config_path_,
                                                                  .app_signals = *signals_,
                                                                  .wiring = ui_wiring_,
                                                                  .url_opener = &opener,
                                                                  .desktop_shell = desktop_shell_,
                                                                  .dialogs = &dialogs,
                                                                  .make_tray = seams_.make_tray});
    window_->show();
    // Requests before the window existed brought nothing to the front.
    server_->serve_requests([this] { handle_ipc_connection(); });

    const bool signed_in = oauth->is_authenticated();
    if (signed_in) {
        // Runs in the background, so the window does not wait for the network.
        oauth->refresh_in_background();
    } else {
        // Offline there is nothing to refresh, so the state is published here, after the window is
        // built and can hear it.
        services_.bus().publish(auth_state_changed_event, oauth->auth_state());
    }

    append(workers_, start_ingestion(services_, wiring_));
    // Gets the sign-in state as it was a moment ago; this value does not follow later changes.
    append(workers_, start_chat_watcher(services_, wiring_, signed_in));
    append(workers_, start_ocr_pipeline(services_, wiring_));
    append(workers_, start_hotkey_manager(services_, wiring_));
    append(workers_, start_update_checker(services_, wiring_));

    overlay_manager_ = ui_wiring_.overlay_manager ? ui_wiring_.overlay_manager(services_) : nullptr;
    if (!overlay_manager_) overlay_manager_ = std::make_shared<NullOverlayManager>();
    // Kept in a member because the overlays are made later, from the timer, when the local
    // variables of this step could no longer be relied on by a reader of the context.
    overlay_context_ = std::make_unique<ui::OverlayContext>(
        ui::OverlayContext{services_, config_path_, *signals_, *window_, *overlay_manager_, opener});
    // A timer of zero fires once the event loop runs, so the overlays are made after the window is
    // shown and the workers are started.
    QTimer::singleShot(0, qApp, [this] { create_overlays(); });

    const int loop_code = QApplication::exec();
    return shut_down(loop_code);
}

void WindowedStartup::create_overlays() {
    if (ui_wiring_.create_overlays) ui_wiring_.create_overlays(*overlay_context_);
}

// Turns an exception from the step into a log line and false, so the caller can go on. The name is
// reported before the try block, so an exception from that callback is not caught here.
bool WindowedStartup::run_step(const char* name, const std::function<void()>& step) {
    if (seams_.on_shutdown_step) seams_.on_shutdown_step(name);
    try {
        step();
        return true;
    } catch (...) {
        // The failure text takes no argument and reads the exception being handled, so it must be
        // asked for inside the handler.
        log::get_logger("App").error("Shutdown step {} failed: {}", name, current_failure_text());
        return false;
    }
}

int WindowedStartup::shut_down(int loop_code) {
    // One time limit, 5000 ms by default, covers all the steps together. A forced exit must not
    // look like success: loop code 0 becomes 1, while a code such as 3 is kept.
    ForcedExitTimer timer(seams_.timing.forced_exit, loop_code == 0 ? 1 : loop_code);
    if (seams_.on_shutdown_step) seams_.on_shutdown_step("timer started");
    // Each step is guarded: one that fails must not leave workers running or the database open.
    bool ok = true;
    // With &= the step runs even when ok is already false; writing ok && run_step(...) would skip
    // the rest after the first failure. The server goes first, so no request reaches a window that
    // is being taken down.
    ok &= run_step("server", [&] { server_->close(); });
    ok &= run_step("window", [&] { window_->cleanup(); });
    ok &= run_step("overlays", [&] { overlay_manager_->stop(); });
    ok &= run_step("vardant_client", [&] { services_.vardant_client()->close(); });
    ok &= run_step("data_client", [&] { services_.data_client()->close(); });
    ok &= run_step("workers", [&] { cleanup_workers(workers_); });
    // Closed after the workers, which were started with the same services and may use the database
    // until they are cleaned up.
    ok &= run_step("database", [&] { services_.database().close(); });
    timer.cancel();
    if (seams_.on_shutdown_step) seams_.on_shutdown_step("timer cancelled");
    // A failed step gives 1 even when the loop ended with 0.
    return ok ? loop_code : 1;
}

void show_startup_failure(int& argc, char** argv, const std::string& title, const std::string& text) {
    // Declared outside the branch so that the application lives until the box is closed. One that
    // already runs is used as it is.
    std::unique_ptr<QApplication> own_app;
    if (!QApplication::instance()) {
        if (!screen_reachable()) return;
        own_app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Vardant"));
    }
    apply_look();
    ui::QtDialogPort().critical(nullptr, ui::qs(title), ui::qs(text));
}

// argc is passed by reference all the way because QApplication keeps that reference and needs it
// for as long as it lives.
int run_gui(int& argc, char** argv, AppServices& services, const std::string& config_path,
            bool allow_multiple, const AppWiring& wiring, const ui::UiWiring& ui_wiring) {
    ui::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vardant"));
    // The terms and the splash close before the main window exists, and that must not count as the
    // end of the program. The loop therefore ends by an explicit quit.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::set_qt_app(app);
    // Comes before the start-up, whose splash already relies on the hand-over to the GUI thread.
    prepare_gui_handoff();
    // Declared after the application, so it is destroyed first: Qt widgets must be gone before
    // their QApplication.
    WindowedStartup startup(services, config_path, allow_multiple, wiring, ui_wiring);
    return startup.run();
}

}  // namespace vardant::app
