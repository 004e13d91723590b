// The X11 screen grab. Xlib reports errors through process-wide handlers whose
// defaults end the process; here they are caught per thread and turned into
// CaptureError, so a refused rectangle or a lost server never ends the program.
#include "client/platform/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace vardant::platform {
namespace {

std::atomic<bool> g_force_get_image{false};

struct XErrorRecord {
    bool set = false;
    int error_code = 0;
    int request_code = 0;
    int minor_code = 0;
};

// Every display of this file is used only by the thread that opened it, and
// Xlib calls the handlers on the thread whose request failed.
// Trivially destructible on purpose: grabs held in other thread-local objects
// may close their displays at thread exit, after non-trivial thread-locals of
// this file are gone.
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

void forget_display(Display* display) {
    auto* end = std::remove(t_our_displays, t_our_displays + t_our_display_count, display);
    t_our_display_count = static_cast<int>(end - t_our_displays);
}

int on_x_error(Display* display, XErrorEvent* event) {
    if (!is_ours(display)) return g_previous_error_handler ? g_previous_error_handler(display, event) : 0;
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

// Returning instead of exiting leaves the display marked broken; the grab then
// drops it and reconnects on its next call.
void on_x_io_exit(Display*, void*) { t_io_error = true; }

void install_handlers_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_previous_error_handler = XSetErrorHandler(on_x_error);
        g_previous_io_handler = XSetIOErrorHandler(on_x_io_error);
    });
}

const char* error_name(int code) {
    static const char* const names[] = {
        "Success",   "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
        "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
        "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
    if (code >= 0 && code < static_cast<int>(std::size(names))) return names[code];
    return "X error";
}

std::string describe(const XErrorRecord& error, const char* request) {
    return std::string("X error ") + error_name(error.error_code) + " (" + std::to_string(error.error_code) +
           ") in " + request + " (request " + std::to_string(error.request_code) + "." +
           std::to_string(error.minor_code) + ")";
}

class X11ScreenGrab final : public ScreenGrab {
public:
    X11ScreenGrab() = default;
    ~X11ScreenGrab() override { disconnect(); }
    X11ScreenGrab(const X11ScreenGrab&) = delete;
    X11ScreenGrab& operator=(const X11ScreenGrab&) = delete;

    std::vector<ScreenRect> monitors() override {
        connect();
        int screen = DefaultScreen(display_);
        ScreenRect root{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
        // The root window is both the whole desktop and the only monitor.
        return {root, root};
    }

    void grab(const ScreenRect& rect, const PixelSink& sink) override {
        if (rect.width <= 0 || rect.height <= 0) {
            throw CaptureError("Cannot grab an empty rectangle " + std::to_string(rect.width) + "x" +
                               std::to_string(rect.height));
        }
        connect();
        if (shm_usable_ && !g_force_get_image.load()) {
            grab_shm(rect, sink);
        } else {
            grab_plain(rect, sink);
        }
    }

private:
    void connect() {
        if (display_) return;
        install_handlers_once();
        t_io_error = false;
        if (t_our_display_count == kMaxDisplaysPerThread) {
            throw CaptureError("Too many X connections on one thread");
        }
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            const char* name = std::getenv("DISPLAY");
            throw CaptureError(name && *name ? std::string("Cannot open X display \"") + name + "\""
                                             : std::string("Cannot open an X display: DISPLAY is not set"));
        }
        t_our_displays[t_our_display_count++] = display;
        XSetIOErrorExitHandler(display, on_x_io_exit, nullptr);
        display_ = display;
        root_ = DefaultRootWindow(display);
        visual_ = DefaultVisual(display, DefaultScreen(display));
        depth_ = DefaultDepth(display, DefaultScreen(display));
        shm_usable_ = XShmQueryExtension(display) == True;
    }

    void disconnect() {
        if (!display_) return;
        release_shm_image();
        XCloseDisplay(display_);
        forget_display(display_);
        display_ = nullptr;
        t_io_error = false;
    }

    // After every request: a lost connection or a recorded error becomes a
    // CaptureError.
    void check(bool ok, const char* request) {
        if (t_io_error) {
            disconnect();
            throw CaptureError(std::string("Lost the connection to the X display during ") + request);
        }
        if (t_error.set) {
            XErrorRecord error = t_error;
            t_error = {};
            throw CaptureError(describe(error, request));
        }
        if (!ok) throw CaptureError(std::string(request) + " failed");
    }

    static void check_format(const XImage* image) {
        bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
        if (!bgrx) {
            throw CaptureError("Unsupported X pixel format: " + std::to_string(image->bits_per_pixel) +
                               " bits per pixel");
        }
    }

    static void deliver(const XImage* image, const PixelSink& sink) {
        check_format(image);
        PixelView view{image->width, image->height, static_cast<std::size_t>(image->bytes_per_line),
                       reinterpret_cast<const std::uint8_t*>(image->data)};
        sink(view);
    }

    void grab_plain(const ScreenRect& rect, const PixelSink& sink) {
        t_error = {};
        XImage* image = XGetImage(display_, root_, rect.x, rect.y, static_cast<unsigned>(rect.width),
                                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
        struct Free {
            void operator()(XImage* p) const { XDestroyImage(p); }
        };
        std::unique_ptr<XImage, Free> owned(image);
        check(image != nullptr, "XGetImage");
        deliver(image, sink);
    }

    void grab_shm(const ScreenRect& rect, const PixelSink& sink) {
        if (!ensure_shm_image(rect.width, rect.height)) {
            grab_plain(rect, sink);
            return;
        }
        t_error = {};
        Status ok = XShmGetImage(display_, root_, shm_image_, rect.x, rect.y, AllPlanes);
        check(ok != 0, "XShmGetImage");
        deliver(shm_image_, sink);
    }

    // A segment of the grab's size, kept for the next grab of the same size.
    // False when the server cannot share memory with us; the plain request
    // then serves this connection.
    bool ensure_shm_image(int width, int height) {
        if (shm_image_ && shm_image_->width == width && shm_image_->height == height) return true;
        release_shm_image();
        XImage* image =
            XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_info_,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image) return disable_shm();
        std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height);
        shm_info_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (shm_info_.shmid < 0) {
            XDestroyImage(image);
            return disable_shm();
        }
        shm_info_.shmaddr = static_cast<char*>(shmat(shm_info_.shmid, nullptr, 0));
        if (shm_info_.shmaddr == reinterpret_cast<char*>(-1)) {
            shmctl(shm_info_.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            return disable_shm();
        }
        image->data = shm_info_.shmaddr;
        shm_info_.readOnly = False;
        t_error = {};
        Status attached = XShmAttach(display_, &shm_info_);
        XSync(display_, False);
        // Marked for removal now: the segment goes away with its last user,
        // even if this process dies.
        shmctl(shm_info_.shmid, IPC_RMID, nullptr);
        if (t_io_error) {
            shmdt(shm_info_.shmaddr);
            XDestroyImage(image);
            disconnect();
            throw CaptureError("Lost the connection to the X display during XShmAttach");
        }
        if (!attached || t_error.set) {
            t_error = {};
            shmdt(shm_info_.shmaddr);
            XDestroyImage(image);
            return disable_shm();
        }
        shm_image_ = image;
        return true;
    }

    bool disable_shm() {
        shm_usable_ = false;
        return false;
    }

    void release_shm_image() {
        if (!shm_image_) return;
        if (!t_io_error) XShmDetach(display_, &shm_info_);
        XDestroyImage(shm_image_);  // the shared image's destroy leaves the segment alone
        shmdt(shm_info_.shmaddr);
        shm_image_ = nullptr;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool shm_usable_ = false;
    XImage* shm_image_ = nullptr;
    XShmSegmentInfo shm_info_{};
};

}  // namespace

std::unique_ptr<ScreenGrab> make_x11_screen_grab() { return std::make_unique<X11ScreenGrab>(); }

void x11_force_get_image(bool force) { g_force_get_image.store(force); }

}  // namespace vardant::platform
