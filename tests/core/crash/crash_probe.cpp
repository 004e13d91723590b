// Fails on purpose the way the program can fail, so tests can watch the crash
// reporter from outside.
//
//   crash_probe [--log TEXT] [--message TEXT] [--thread NAME] [--twice]
//               [--uncaught] [--gui [--slot]]
//
// Without --thread the failure happens on the main thread: caught and reported
// like the entry does (exit 1), or with --uncaught left to std::terminate.
// --thread fails on a daemon thread of that name (exit 0 afterwards).
// --gui runs a GuardedApplication registered with the reporter; the failure
// then happens on the thread, or with --slot in a slot on the GUI thread.
#include <sys/resource.h>

#include <QTimer>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/crash_handler.h"
#include "client/core/logger.h"
#include "client/core/process_exit.h"
#include "client/core/thread.h"
#include "client/ui/dialogs/qt_crash_presenter.h"
#include "client/ui/guarded_application.h"

namespace {

struct Options {
    std::optional<std::string> log_line;
    std::string message = "boom";
    std::optional<std::string> thread;
    int failures = 1;
    bool uncaught = false;
    bool gui = false;
    bool slot = false;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--log" && has_value) {
            options.log_line = argv[++i];
        } else if (arg == "--message" && has_value) {
            options.message = argv[++i];
        } else if (arg == "--thread" && has_value) {
            options.thread = argv[++i];
        } else if (arg == "--twice") {
            options.failures = 2;
        } else if (arg == "--uncaught") {
            options.uncaught = true;
        } else if (arg == "--gui") {
            options.gui = true;
        } else if (arg == "--slot") {
            options.slot = true;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

void fail_on_thread(const Options& options) {
    for (int i = 0; i < options.failures; ++i) {
        const std::string message = options.message;
        vardant::start_thread(
            *options.thread, [message] { throw std::runtime_error(message); }, true)
            .join();
    }
}

int fail_on_main_thread(const Options& options) {
    if (options.uncaught) throw std::runtime_error(options.message);
    for (int i = 0; i < options.failures; ++i) {
        try {
            throw std::runtime_error(options.message);
        } catch (...) {
            vardant::crash_handler::report_current_exception();
        }
    }
    return 1;
}

int run_gui(int argc, char** argv, const Options& options) {
    vardant::ui::GuardedApplication app(argc, argv);
    vardant::ui::set_qt_app(app);
    if (options.slot) {
        const std::string message = options.message;
        QTimer::singleShot(0, &app, [message] { throw std::runtime_error(message); });
    } else if (options.thread) {
        QTimer::singleShot(0, &app, [&options] { fail_on_thread(options); });
    }
    // Closing the dialog closes the last window, which ends the event loop.
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fputs(
            "usage: crash_probe [--log TEXT] [--message TEXT] [--thread NAME] [--twice] [--uncaught] "
            "[--gui [--slot]]\n",
            stderr);
        return 2;
    }
    // An aborting run must not leave a core file among the crash files.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);

    vardant::AppPaths::init(false);
    vardant::log::init(false);
    vardant::crash_handler::install();
    if (options->log_line) vardant::log::get_logger("Probe").warning("{}", *options->log_line);

    if (options->gui) vardant::exit_process(run_gui(argc, argv, *options));
    if (options->thread) {
        fail_on_thread(*options);
        vardant::exit_process(0);
    }
    vardant::exit_process(fail_on_main_thread(*options));
}
