// A grab in keyboard mode GrabModeSync freezes the keyboard at each grabbed
// press until the grabbing client answers: AsyncKeyboard keeps the press (the
// grab then also takes the letter's release), ReplayKeyboard hands it to the
// focused window as if no grab existed. So every grabbed press must be
// answered, whatever the filter does.
//
// Limit: while a kept letter is held the grab takes every key event, so a Ctrl
// released before the letter does not reach the focused window.
#include "client/platform/linux/x11_global_key_filter.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/platform/host_hooks.h"
#include "client/platform/linux/x11_errors.h"

namespace vardant::platform {
namespace {

// The modifiers a grab must ignore: with Caps Lock or Num Lock on, Ctrl+N
// arrives with their bits set too.
unsigned int num_lock_mask(Display* display) {
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    if (!map) return mask;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (num_lock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == num_lock) {
                mask = 1U << modifier;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}

class X11GlobalKeyFilter final : public GlobalKeyFilter {
public:
    ~X11GlobalKeyFilter() override { remove(); }

    void install(std::vector<std::string> ctrl_keys, KeyFilterFn filter) override {
        std::lock_guard lock(mutex_);
        stop_thread();
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error("Cannot create a wake-up pipe");
        wake_read_ = fds[0];
        wake_write_ = fds[1];
        auto grabbed = std::make_shared<std::promise<void>>();
        std::future<void> outcome = grabbed->get_future();
        thread_ = start_host_thread("overlay-hotkeys",
                                    [this, keys = std::move(ctrl_keys), filter = std::move(filter),
                                     grabbed]() mutable { run(keys, filter, *grabbed); });
        try {
            outcome.get();
        } catch (...) {
            stop_thread();
            throw;
        }
    }

    void remove() noexcept override {
        std::lock_guard lock(mutex_);
        stop_thread();
    }

private:
    // Wakes the thread, waits for its end and closes the pipe; failures are ignored.
    void stop_thread() noexcept {
        if (wake_write_ >= 0) {
            const char byte = 1;
            [[maybe_unused]] const auto written = ::write(wake_write_, &byte, 1);
        }
        if (thread_) {
            thread_->join_for(std::chrono::seconds(5));
            thread_.reset();
        }
        for (int* fd : {&wake_read_, &wake_write_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }

    // The catcher's thread: grab, report the outcome, answer presses until woken.
    void run(const std::vector<std::string>& keys, const KeyFilterFn& filter, std::promise<void>& grabbed) {
        std::string failure;
        Display* display = x11::open_display(failure);
        if (!display) {
            grabbed.set_exception(std::make_exception_ptr(std::runtime_error(failure)));
            return;
        }
        const Window root = DefaultRootWindow(display);
        // Without it the server's key repeat sends a release before each
        // repeated press, which the grab's Ctrl test would see as separate taps.
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        const unsigned int num_lock = num_lock_mask(display);
        const unsigned int ignored[] = {0, LockMask, num_lock, LockMask | num_lock};
        std::vector<KeyCode> codes;
        for (const std::string& key : keys) {
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key.c_str()));
            if (code == 0) continue;
            codes.push_back(code);
            for (unsigned int extra : ignored) {
                XGrabKey(display, code, ControlMask | extra, root, False, GrabModeAsync, GrabModeSync);
            }
        }
        XSync(display, False);
        if (auto error = x11::take_error("XGrabKey")) {
            ungrab(display, root, codes, ignored);
            x11::close_display(display);
            grabbed.set_exception(std::make_exception_ptr(
                std::runtime_error("another program holds one of the keys (" + *error + ")")));
            return;
        }
        grabbed.set_value();

        for (;;) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != KeyPress && event.type != KeyRelease) continue;
                answer(display, event, filter);
            }
            if (x11::connection_lost()) break;
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_read_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents != 0) break;
            if (fds[0].revents & (POLLERR | POLLHUP)) break;
        }
        if (!x11::connection_lost()) ungrab(display, root, codes, ignored);
        x11::close_display(display);
    }

    static void answer(Display* display, XEvent& event, const KeyFilterFn& filter) {
        XKeyEvent& key = event.xkey;
        // Xlib's keysym names are static texts, so no event allocates.
        const char* name = XKeysymToString(XLookupKeysym(&key, 0));
        KeyVerdict verdict = KeyVerdict::pass;
        try {
            verdict = filter(KeyEvent{name ? std::string_view(name) : std::string_view(), key.keycode,
                                      event.type == KeyPress, (key.state & ControlMask) != 0});
        } catch (...) {
            verdict = KeyVerdict::pass;
        }
        if (event.type == KeyPress) {
            XAllowEvents(display, verdict == KeyVerdict::swallow ? AsyncKeyboard : ReplayKeyboard, key.time);
        }
        XFlush(display);
    }

    static void ungrab(Display* display, Window root, const std::vector<KeyCode>& codes,
                       const unsigned int (&ignored)[4]) {
        for (KeyCode code : codes) {
            for (unsigned int extra : ignored) XUngrabKey(display, code, ControlMask | extra, root);
        }
        XSync(display, False);
        x11::clear_error();
    }

    std::mutex mutex_;
    std::unique_ptr<HostThread> thread_;
    int wake_read_ = -1;
    int wake_write_ = -1;
};

}  // namespace

std::shared_ptr<GlobalKeyFilter> make_x11_global_key_filter() {
    return std::make_shared<X11GlobalKeyFilter>();
}

}  // namespace vardant::platform
