/*
 * Keeps a per-thread list of the displays opened here and sorts Xlib's process-wide error
 * callbacks by it. An error on a listed display goes into the thread's record or its lost flag,
 * while one on another display is passed to the handler that was set before. Opening lists a
 * display and closing unlists it, so both belong on the same thread. A caller clears the record,
 * sends a request, waits for the server's answer and then asks for the lost flag and the record.
 */
#include "client/platform/linux/x11_errors.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <mutex>

namespace vardant::platform::x11 {
namespace {

struct XErrorRecord {
    bool set = false;
    int error_code = 0;
    int request_code = 0;
    int minor_code = 0;
};

// Trivially destructible on purpose: services held in other thread-local
// objects may close their displays at thread exit, after non-trivial
// thread-locals of this file are gone.
thread_local XErrorRecord t_error;
thread_local bool t_io_error = false;
constexpr int kMaxDisplaysPerThread = 16;
thread_local Display* t_our_displays[kMaxDisplaysPerThread];
thread_local int t_our_display_count = 0;

XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_handler = nullptr;

bool is_ours(Display* display) {
    return std::find(t_our_displays, t_our_displays + t_our_display_count, display) !=
           t_our_displays + t_our_display_count;
}

// Moves the later entries down over the removed one: {A, B, C} without B becomes {A, C} with a
// count of 2. An unlisted display leaves the count as it was.
void forget_display(Display* display) {
    auto* end = std::remove(t_our_displays, t_our_displays + t_our_display_count, display);
    t_our_display_count = static_cast<int>(end - t_our_displays);
}

int on_x_error(Display* display, XErrorEvent* event) {
    if (!is_ours(display)) return g_previous_error_handler ? g_previous_error_handler(display, event) : 0;
    // The first error is kept until it is taken or cleared, as later ones are often just its
    // consequences.
    if (!t_error.set) {
        t_error = {true, event->error_code, event->request_code, event->minor_code};
    }
    return 0;
}

int on_x_io_error(Display* display) {
    if (!is_ours(display)) return g_previous_io_handler ? g_previous_io_handler(display) : 0;
    t_io_error = true;
    return 0;
}

// Returning instead of exiting leaves the display marked broken; the service
// then drops it and reconnects on its next call.
void on_x_io_exit(Display*, void*) { t_io_error = true; }

const char* error_name(int code) {
    static const char* const names[] = {
        "Success",   "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    if (code >= 0 && code < static_cast<int>(std::size(names))) return names[code];
    return "X error";
}

}  // namespace

void install_error_handlers() {
    static std::once_flag once;
    // Must run once only: a second pass would save our own handlers as the previous ones, and a
    // foreign display's error would then call itself without end.
    std::call_once(once, [] {
        g_previous_error_handler = XSetErrorHandler(on_x_error);
        g_previous_io_handler = XSetIOErrorHandler(on_x_io_error);
    });
}

Display* open_display(std::string& failure) {
    install_error_handlers();
    t_io_error = false;
    // Checked before opening, so the index used below stays within 0 to 15.
    if (t_our_display_count == kMaxDisplaysPerThread) {
        failure = "Too many X connections on one thread";
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        failure = name && *name ? std::string("Cannot open X display \"") + name + "\""
                                : std::string("Cannot open an X display: DISPLAY is not set");
        return nullptr;
    }
    t_our_displays[t_our_display_count++] = display;
    // Xlib calls this after the I/O error handler returns; its default would end the process.
    XSetIOErrorExitHandler(display, on_x_io_exit, nullptr);
    return display;
}

void close_display(Display* display) {
    if (!display) return;
    // Closing still talks to the server and can raise errors, so the display stays listed until it
    // is done.
    XCloseDisplay(display);
    forget_display(display);
    t_io_error = false;
}

bool connection_lost() { return t_io_error; }

void clear_error() { t_error = {}; }

std::optional<std::string> take_error(const char* request) {
    if (!t_error.set) return std::nullopt;
    // Copied before the reset, as the text is built from it: code 8 on request 73.0 gives "X error
    // BadMatch (8) in XGetImage (request 73.0)".
    const XErrorRecord error = t_error;
    t_error = {};
    return std::string("X error ") + error_name(error.error_code) + " (" + std::to_string(error.error_code) +
           ") in " + request + " (request " + std::to_string(error.request_code) + "." +
           std::to_string(error.minor_code) + ")";
}

}  // namespace vardant::platform::x11
