/*
 * Turns an exception that nobody handled into a text report. Uncaught exceptions arrive through
 * the terminate handler and those of threads through the failure hook, both set by install, and
 * both end in report_current_exception. Every report built goes to stderr; only the first in the
 * process is also offered to the presenter, or saved to a file when the presenter does not take
 * it. The gathering code reads the exception currently being handled, so it must run while that
 * exception is still active.
 */
#include "client/core/crash_handler.h"

#include "client/core/failure_text.h"

#include <cxxabi.h>
#include <gnu/libc-version.h>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/file_system.h"
#include "client/platform/process.h"

namespace vardant::crash_handler {

namespace {

std::atomic<bool> g_first_report_made{false};

// Recursive: the dialog runs a nested event loop on the GUI thread, inside
// which the application may unregister its presenter.
std::recursive_mutex g_presenter_mutex;
// Not owned, and read or changed only under g_presenter_mutex.
CrashPresenter* g_presenter = nullptr;

// Keeps reports from several threads from interleaving on stderr.
std::mutex g_stderr_mutex;

struct ExceptionDetails {
    std::string type = "Unknown";
    std::string message;
};

ExceptionDetails current_exception_details() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return {};
    try {
        // An exception_ptr does not reveal its type, so the exception is thrown again and sorted
        // by the handlers.
        std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return {type_name(typeid(error)), error.what()};
    } catch (...) {
        // Reached for thrown values outside std::exception, such as throw 42: the runtime still
        // knows the type, but there is no message to read.
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (type == nullptr) return {};
        return {type_name(*type), ""};
    }
}

std::string runtime_version() {
    // The compiler and libstdc++ values are fixed at build time, while the glibc version is asked
    // of the running system.
    std::string text = "GCC " __VERSION__ ", libstdc++ " + std::to_string(__GLIBCXX__);
    if (const char* libc = gnu_get_libc_version()) text += std::string(", glibc ") + libc;
    return text;
}

// Falls back to a fixed word, so that a failed version lookup does not cost the whole report;
// recent_logs does the same with an empty list.
std::string local_version() {
    try {
        return get_local_version();
    } catch (...) {
        return "unknown";
    }
}

std::string qt_version() {
    const char* version = qVersion();
    return version != nullptr ? std::string(version) : std::string("unknown");
}

std::vector<std::string> recent_logs() {
    try {
        return log::get_recent_logs();
    } catch (...) {
        return {};
    }
}

// A name passed in wins. Otherwise the main thread and unnamed threads give no name.
std::optional<std::string> failing_thread(std::optional<std::string> given) {
    if (given) return given;
    if (is_main_thread()) return std::nullopt;
    std::string name = current_thread_name();
    if (name.empty()) return std::nullopt;
    return name;
}

ReportInput collect_input(std::optional<std::string> thread_name) {
    ReportInput input;
    input.version = local_version();
    input.timestamp = format_utc_iso(system_clock().utc_now());
    input.runtime_version = runtime_version();
    input.qt_version = qt_version();
    input.platform = platform::uname_string();
    input.thread_name = failing_thread(std::move(thread_name));
    const ExceptionDetails details = current_exception_details();
    input.type = details.type;
    input.message = details.message;
    for (const auto& thread : active_threads()) {
        input.threads.push_back({thread.name, thread.alive, thread.daemon});
    }
    input.recent_logs = recent_logs();
    input.home = platform::home_dir();
    return input;
}

void write_stderr(const std::string& text) {
    std::lock_guard lock(g_stderr_mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

bool present(const std::string& report) {
    // Held for as long as the dialog is open, so another thread that calls set_presenter waits
    // until it closes.
    std::lock_guard lock(g_presenter_mutex);
    if (g_presenter == nullptr) return false;
    try {
        // On another thread, or when the dialog throws or returns false, control falls through to
        // queueing the report.
        if (g_presenter->on_gui_thread() && g_presenter->show_and_wait(report)) return true;
    } catch (...) {
    }
    // The presenter may have been unregistered inside the dialog's event loop.
    if (g_presenter == nullptr) return false;
    try {
        return g_presenter->queue_show(report);
    } catch (...) {
        return false;
    }
}

void save_crash_file(const std::string& report) {
    try {
        // The file name is made absolute against the working directory, so the message on stderr
        // tells where to look.
        const auto path = std::filesystem::absolute(crash_file_name(system_clock().local_now().time));
        platform::write_file_synced(path, report);
        write_stderr("Crash report saved to: " + path.string() + "\n");
    } catch (...) {
        // The report is already on stderr; a file that cannot be written is given up.
    }
}

[[noreturn]] void on_terminate() {
    // terminate can also be called with no exception active, for instance when a joinable
    // std::thread is destroyed; then there is nothing to report and only the abort remains.
    if (std::current_exception()) report_current_exception();
    std::abort();
}

}  // namespace

void install() {
    register_main_thread();
    // The hook passes the thread's name along, so failing_thread need not look it up.
    set_thread_failure_hook(
        [](const std::string& thread_name) noexcept { report_current_exception(thread_name); });
    std::set_terminate(on_terminate);
}

void set_presenter(CrashPresenter* presenter) {
    std::lock_guard lock(g_presenter_mutex);
    g_presenter = presenter;
}

// Also called from the terminate handler, so nothing may escape.
void report_current_exception(std::optional<std::string> thread_name) noexcept {
    try {
        const std::string report = build_report(collect_input(std::move(thread_name)));
        // exchange lets exactly one of several failing threads see false. It comes after the
        // report is built, so a report that fails to build does not use up the first turn.
        const bool first = !g_first_report_made.exchange(true);
        // Written before the presenter is tried, so the text is already out if the dialog hangs or
        // fails.
        write_stderr(report + "\n");
        if (!first) return;
        if (present(report)) return;
        save_crash_file(report);
    } catch (...) {
        // Reporting must never become a second failure.
    }
}

void reset_first_report_for_tests() { g_first_report_made.store(false); }

}  // namespace vardant::crash_handler
