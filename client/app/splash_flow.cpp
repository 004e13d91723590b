#include "client/app/splash_flow.h"

#include <QEventLoop>
#include <QPointer>
#include <exception>
#include <string>

#include "client/auth/oauth_client.h"
#include "client/core/auth_state.h"
#include "client/core/event_bus.h"
#include "client/core/failure_text.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/desktop_shell.h"

namespace vardant::app {

namespace {

std::string failure_message() {
    try {
        throw;
    } catch (const std::exception& e) {
        const std::string text = e.what();
        return text.empty() ? type_name(typeid(e)) : text;
    } catch (...) {
        return "unknown error";
    }
}

// The sign-in thread reaches the splash only through the application's queue,
// and only while the splash still exists.
void report_to(QPointer<ui::SplashScreen> splash, const std::string& message) {
    vardant::post_to_gui([splash, text = QString::fromStdString(message)] {
        if (splash) splash->show_login_error(text);
    });
}

}  // namespace

bool show_splash(std::shared_ptr<auth::OAuthClient> oauth, EventBus& bus, platform::DesktopShell& shell,
                 ui::SplashTiming timing) {
    ui::SplashScreen splash(timing);
    QEventLoop loop;
    bool closed = false;
    const QPointer<ui::SplashScreen> guard(&splash);

    QObject::connect(&splash, &ui::SplashScreen::login_clicked, &splash, [&splash, guard, oauth] {
        splash.show_login_progress();
        start_thread(
            "splash-login",
            [guard, oauth] {
                try {
                    if (!oauth->login()) report_to(guard, auth::login_failed_message(*oauth));
                } catch (...) {
                    report_to(guard, failure_message());
                }
            },
            /*daemon*/ true);
    });
    QObject::connect(&splash, &ui::SplashScreen::offline_clicked, &loop, &QEventLoop::quit);
    QObject::connect(&splash, &ui::SplashScreen::close_clicked, &loop, [&] {
        closed = true;
        loop.quit();
    });
    // Any new sign-in state ends the splash. The callback runs on the publishing
    // thread, so it reaches the loop through the GUI hand-over, and only while
    // the loop still exists.
    const QPointer<QEventLoop> loop_guard(&loop);
    Subscription auth_step(bus, auth_state_changed_event, [loop_guard](const AuthState&) {
        vardant::post_to_gui([loop_guard] {
            if (loop_guard) loop_guard->quit();
        });
    });

    splash.show_centred();
    shell.extend_frame_shadow(static_cast<platform::NativeWindow>(splash.winId()));
    loop.exec();
    splash.hide();
    auth_step.reset();

    auto& log = log::get_logger("App");
    if (closed) {
        log.info("User closed splash — exiting");
        return true;
    }
    log.warning("Auth: {}", oauth->is_authenticated() ? "authenticated" : "offline");
    return false;
}

}  // namespace vardant::app
