// The X11 screen grab. Xlib errors on its connection are recorded per thread
// (x11_errors) and turned into CaptureError, so a refused rectangle or a lost
// server never ends the program.
#include "client/platform/screen_grab.h"

#include "client/platform/linux/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>

namespace vardant::platform {
namespace {

// Read at each grab, so a change from another thread takes effect with the next one.
std::atomic<bool> g_force_get_image{false};

// Connects on first use and hands the pixels of a root window rectangle to a sink, through shared
// memory where the server allows it and by XGetImage otherwise. Losing the connection drops all
// its state, and the next call connects afresh. Errors are recorded for the thread that connected,
// so later calls and the destruction belong on that thread too.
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
        // Must come before the casts to unsigned below, where a width of -1 would turn into
        // 4294967295.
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
        std::string failure;
        Display* display = x11::open_display(failure);
        if (!display) throw CaptureError(failure);
        display_ = display;
        root_ = DefaultRootWindow(display);
        visual_ = DefaultVisual(display, DefaultScreen(display));
        depth_ = DefaultDepth(display, DefaultScreen(display));
        // Says only that the extension exists; whether the server can really attach our memory
        // shows at the first attach. Being set here, it gives shared memory a new chance after a
        // reconnect.
        shm_usable_ = XShmQueryExtension(display) == True;
    }

    void disconnect() {
        if (!display_) return;
        // Goes first, since detaching the segment needs the display still open.
        release_shm_image();
        x11::close_display(display_);
        display_ = nullptr;
    }

    // After every request: a lost connection or a recorded error becomes a
    // CaptureError.
    void check(bool ok, const char* request) {
        // Tested before the recorded error, as a dead connection must be dropped for the next call
        // to reconnect. Disconnecting also resets the lost flag.
        if (x11::connection_lost()) {
            disconnect();
            throw CaptureError(std::string("Lost the connection to the X display during ") + request);
        }
        if (auto error = x11::take_error(request)) throw CaptureError(*error);
        if (!ok) throw CaptureError(std::string(request) + " failed");
    }

    static void check_format(const XImage* image) {
        // Accepts only pixels that lie in memory as blue, green, red and a spare byte: 0x00112233
        // is stored as 33 22 11 00.
        bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
        if (!bgrx) {
            throw CaptureError("Unsupported X pixel format: " + std::to_string(image->bits_per_pixel) +
                               " bits per pixel");
        }
    }

    static void deliver(const XImage* image, const PixelSink& sink) {
        check_format(image);
        // The view borrows the image's memory, so the sink must copy what it wants to keep: a
        // plain image is freed after the call, and a shared one is overwritten by the next grab.
        // Rows are bytes_per_line apart, which may be more than the width needs.
        PixelView view{image->width, image->height, static_cast<std::size_t>(image->bytes_per_line),
                       reinterpret_cast<const std::uint8_t*>(image->data)};
        sink(view);
    }

    void grab_plain(const ScreenRect& rect, const PixelSink& sink) {
        // Drops an error left by an earlier request, which the check would otherwise blame on this
        // one.
        x11::clear_error();
        XImage* image = XGetImage(display_, root_, rect.x, rect.y, static_cast<unsigned>(rect.width),
                                  static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
        struct Free {
            void operator()(XImage* p) const { XDestroyImage(p); }
        };
        // Owned before the checks, so the image is freed even when the format is refused or the
        // sink throws. A null image is not passed to the deleter.
        std::unique_ptr<XImage, Free> owned(image);
        check(image != nullptr, "XGetImage");
        deliver(image, sink);
    }

    void grab_shm(const ScreenRect& rect, const PixelSink& sink) {
        // A refusal has already turned shared memory off, so later grabs on this connection go
        // straight to the plain request.
        if (!ensure_shm_image(rect.width, rect.height)) {
            grab_plain(rect, sink);
            return;
        }
        x11::clear_error();
        Status ok = XShmGetImage(display_, root_, shm_image_, rect.x, rect.y, AllPlanes);
        check(ok != 0, "XShmGetImage");
        deliver(shm_image_, sink);
    }

    // A segment of the grab's size, kept for the next grab of the same size.
    // False when the server cannot share memory with us; the plain request
    // then serves this connection.
    bool ensure_shm_image(int width, int height) {
        if (shm_image_ && shm_image_->width == width && shm_image_->height == height) return true;
        // shm_info_ describes a single segment, so the old one must go before it is overwritten.
        // From here shm_image_ is null until every step below has succeeded, and each failure path
        // frees what it made itself.
        release_shm_image();
        // The image keeps a pointer to shm_info_, which therefore has to stay in place as long as
        // the image lives.
        XImage* image =
            XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_info_,
                            static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!image) return disable_shm();
        // Uses the row length Xlib chose, padding included: 1920x1080 at 32 bits is 7680 * 1080 =
        // 8294400 bytes.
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
        x11::clear_error();
        Status attached = XShmAttach(display_, &shm_info_);
        // The attach is only queued until now. The round trip makes the server carry it out, so a
        // refusal is recorded before it is looked for and the server holds the segment before it
        // is marked for removal.
        XSync(display_, False);
        // Marked for removal now: the segment goes away with its last user,
        // even if this process dies.
        shmctl(shm_info_.shmid, IPC_RMID, nullptr);
        if (x11::connection_lost()) {
            // Freed by hand, because shm_image_ is not set yet and disconnecting would skip this
            // image.
            shmdt(shm_info_.shmaddr);
            XDestroyImage(image);
            disconnect();
            throw CaptureError("Lost the connection to the X display during XShmAttach");
        }
        const bool refused = x11::take_error("XShmAttach").has_value();
        if (!attached || refused) {
            shmdt(shm_info_.shmaddr);
            XDestroyImage(image);
            return disable_shm();
        }
        shm_image_ = image;
        return true;
    }

    bool disable_shm() {
        // Holds until the next connect; returning false lets the failure paths above end in one
        // statement.
        shm_usable_ = false;
        return false;
    }

    void release_shm_image() {
        if (!shm_image_) return;
        // A lost connection can take no more requests, but our own mapping and image still have to
        // be released below.
        if (!x11::connection_lost()) XShmDetach(display_, &shm_info_);
        XDestroyImage(shm_image_);  // the shared image's destroy leaves the segment alone
        shmdt(shm_info_.shmaddr);
        shm_image_ = nullptr;
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Visual* visual_ = nullptr;
    int depth_ = 0;
    bool shm_usable_ = false;
    // Non-null exactly while shm_info_ describes a segment mapped here and accepted by the server.
    XImage* shm_image_ = nullptr;
    XShmSegmentInfo shm_info_{};
};

}  // namespace

// Opens no connection yet, so an unreachable display shows up as a CaptureError from the first
// call that needs it.
std::unique_ptr<ScreenGrab> make_x11_screen_grab() { return std::make_unique<X11ScreenGrab>(); }

// Applies to every grabber in the process; a segment already held is kept and used again once the
// switch is off.
void x11_force_get_image(bool force) { g_force_get_image.store(force); }

}  // namespace vardant::platform
