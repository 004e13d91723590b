// A stand-in for the game window on a test X server: a top-level window
// titled like the game's, at an exact position (no window manager runs), that
// shows a PNG 1:1 (--show) or a solid colour (--size WxH --color RRGGBB).
// Frames switch atomically: each is drawn into a pixmap and copied to the
// window in one request. Prints "ready <wid>" once drawn.
// With another --title the same program plays any other application's window,
// with the window hints that decide whether it hides the game: --type,
// --no-input (WM_HINTS input False), --state hidden, --above (stay on top, as
// Qt marks such windows); _NET_WM_PID is always set,
// to this process or to another one's (--pid N).
// --log-input prints "key <keysym> down|up [ctrl]" and "button <n> <x> <y>".
// Commands on stdin: "show <png>", "move <x> <y>", "unmap", "map",
// "state hidden|normal", "quit".
#include "client/ocr/png_file.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Applies only when --title is not given. An empty --title is accepted and leaves the window
// without any name property.
constexpr const char* kDefaultTitle = "Entropia Universe Client (test)";
constexpr const char* kUsage =
    "usage: fake_game_window --pos X,Y (--show PNG | --size WxH --color RRGGBB) [--title T]\n"
    "       [--type normal|utility|dock|desktop] [--no-input] [--state hidden] [--pid N] [--above] "
    "[--log-input]\n";

// A picture held on the X server, with its size. Copies share the same pixmap and nothing frees it
// automatically, so whoever replaces a frame must call XFreePixmap on the old one, as the "show"
// command does.
struct Frame {
    Pixmap pixmap = 0;
    int width = 0;
    int height = 0;
};

// Decodes the PNG, repacks it into 32-bit pixels and uploads it into a new pixmap that the caller
// then owns. The window is not touched: it only tells the server which screen the pixmap is for.
// An unreadable file throws before any X resource is created.
Frame load_frame(Display* display, Window window, const std::string& path) {
    cv::Mat bgr = vardant::ocr::read_png(path, vardant::ocr::PngChannels::color);
    if (bgr.empty()) throw std::runtime_error("cannot read " + path);
    const int screen = DefaultScreen(display);
    // 32-bit pixels B, G, R, X: the layout of a 24-bit TrueColor screen.
    std::vector<char> pixels(static_cast<std::size_t>(bgr.cols) * bgr.rows * 4, 0);
    for (int y = 0; y < bgr.rows; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            const auto& px = bgr.at<cv::Vec3b>(y, x);
            // Pixel (x, y) starts at byte (y * cols + x) * 4, so in a picture 3 wide, pixel (2, 1)
            // starts at byte 20. Three bytes are copied and the fourth keeps its zero from the
            // vector.
            std::memcpy(&pixels[(static_cast<std::size_t>(y) * bgr.cols + x) * 4], &px[0], 3);
        }
    }
    // XCreateImage keeps the pointer and copies nothing, so the vector must outlive the upload.
    // The final 0 lets Xlib work out the bytes per line from the width and the 32-bit padding.
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, pixels.data(),
                                 static_cast<unsigned>(bgr.cols), static_cast<unsigned>(bgr.rows), 32, 0);
    Frame frame{
        XCreatePixmap(display, window, static_cast<unsigned>(bgr.cols), static_cast<unsigned>(bgr.rows), 24),
        bgr.cols, bgr.rows};
    // A GC works only with drawables of the depth it was made for, so it is created on the 24-bit
    // pixmap itself.
    GC gc = XCreateGC(display, frame.pixmap, 0, nullptr);
    XPutImage(display, frame.pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(bgr.cols),
              static_cast<unsigned>(bgr.rows));
    XFreeGC(display, gc);
    image->data = nullptr;  // owned by the vector
    // XDestroyImage frees the data pointer along with the image. Without the reset just before,
    // the vector's memory would be freed twice.
    XDestroyImage(image);
    return frame;
}

// Copies the whole frame to the window's top left corner without scaling. XSync returns only after
// the server has handled the copy, so a line printed afterwards, such as "ready", tells the reader
// that the picture is drawn.
void draw(Display* display, Window window, GC gc, const Frame& frame) {
    XCopyArea(display, frame.pixmap, window, gc, 0, 0, static_cast<unsigned>(frame.width),
              static_cast<unsigned>(frame.height), 0, 0);
    XSync(display, False);
}

// True only if both numbers were read: "640x480" with separator 'x' gives 640 and 480. On false, a
// may already have been overwritten, so callers must not use either value.
bool parse_pair(const std::string& text, char separator, int& a, int& b) {
    const char* format = separator == ',' ? "%d,%d" : separator == 'x' ? "%dx%d" : "%d %d";
    return std::sscanf(text.c_str(), format, &a, &b) == 2;
}

// Counterpart of load_frame for a plain colour, with the same ownership of the pixmap. Both sizes
// must be above zero, because X refuses empty pixmaps; the option parser checks this.
Frame solid_frame(Display* display, Window window, int width, int height, unsigned long rgb) {
    Frame frame{
        XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height), 24),
        width, height};
    GC gc = XCreateGC(display, frame.pixmap, 0, nullptr);
    XSetForeground(display, gc, rgb);  // a 24-bit TrueColor pixel is 0xRRGGBB
    XFillRectangle(display, frame.pixmap, gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFreeGC(display, gc);
    return frame;
}

// False makes the server create the atom if it is unknown, which matters on a bare test server
// where no window manager has registered these names.
Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

// _NET_WM_STATE as a window manager would keep it: hidden while minimised,
// above for a stay-on-top window.
void set_state(Display* display, Window window, bool hidden, bool above) {
    std::vector<Atom> states;
    if (hidden) states.push_back(atom(display, "_NET_WM_STATE_HIDDEN"));
    if (above) states.push_back(atom(display, "_NET_WM_STATE_ABOVE"));
    // Format 32 means an array of C longs to Xlib, which is what Atom is, even where a long has 64
    // bits. Replacing with an empty list clears earlier states, so leaving the hidden state needs
    // no separate delete.
    XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

void log_input(const XEvent& event) {
    if (event.type == KeyPress || event.type == KeyRelease) {
        XKeyEvent key = event.xkey;
        // Index 0 picks the key's unshifted symbol, so Shift+A is logged as "a". The event is
        // copied first because XLookupKeysym takes a non-const pointer.
        const char* name = XKeysymToString(XLookupKeysym(&key, 0));
        std::cout << "key " << (name ? name : "?") << (event.type == KeyPress ? " down" : " up")
                  << ((key.state & ControlMask) ? " ctrl" : "") << std::endl;
    } else if (event.type == ButtonPress) {
        std::cout << "button " << event.xbutton.button << " " << event.xbutton.x_root << " "
                  << event.xbutton.y_root << std::endl;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int x = 0;
    int y = 0;
    std::string png;
    int width = 0;
    int height = 0;
    unsigned long color = 0;
    // A separate flag is needed because black, 000000, parses to the same 0 as a colour that was
    // never given.
    bool solid_color = false;
    std::string title = kDefaultTitle;
    std::string type = "normal";
    bool no_input = false;
    bool hidden = false;
    bool above = false;
    bool logging = false;
    unsigned long pid = static_cast<unsigned long>(getpid());
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--no-input") {
            no_input = true;
            continue;
        }
        if (flag == "--above") {
            above = true;
            continue;
        }
        if (flag == "--log-input") {
            logging = true;
            continue;
        }
        // Every flag below this point takes a value; the switches above have already been dealt
        // with, so they may stand last on the command line.
        if (i + 1 >= argc) {
            std::cerr << kUsage;
            return 2;
        }
        const std::string value = argv[++i];
        bool ok = true;
        if (flag == "--pos") {
            ok = parse_pair(value, ',', x, y);
        } else if (flag == "--show") {
            png = value;
        } else if (flag == "--size") {
            ok = parse_pair(value, 'x', width, height) && width > 0 && height > 0;
        } else if (flag == "--color") {
            char* end = nullptr;
            color = std::strtoul(value.c_str(), &end, 16);
            // Demands exactly six characters, all consumed as hexadecimal: "00FF80" passes, while
            // "FF80" and "00FFZZ" are refused.
            ok = value.size() == 6 && end && *end == '\0';
            solid_color = true;
        } else if (flag == "--pid") {
            char* end = nullptr;
            pid = std::strtoul(value.c_str(), &end, 10);
            // The emptiness check is needed because strtoul on an empty text also stops at the
            // terminating zero and would look like success.
            ok = !value.empty() && end && *end == '\0';
        } else if (flag == "--title") {
            title = value;
        } else if (flag == "--type") {
            type = value;
            ok = type == "normal" || type == "utility" || type == "dock" || type == "desktop";
        } else if (flag == "--state") {
            hidden = value == "hidden";
            ok = hidden || value == "normal";
        } else {
            ok = false;
        }
        if (!ok) {
            std::cerr << kUsage;
            return 2;
        }
    }
    // Exactly one picture source must be given. With neither, both sides are true; with a PNG and
    // a complete solid colour, both are false; either way they are equal and the usage is shown.
    if (png.empty() == !(solid_color && width > 0)) {
        std::cerr << kUsage;
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::cerr << "fake_game_window: cannot open the display\n";
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;  // no flash of background between frames
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    if (logging) attributes.event_mask |= KeyPressMask | KeyReleaseMask | ButtonPressMask;
    // X refuses a window of zero size, and the real size is known only once the frame is loaded,
    // which itself needs a window. So it starts as 1x1 and is resized before it is mapped.
    Window window = XCreateWindow(display, root, x, y, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixmap | CWEventMask, &attributes);
    Frame frame;
    try {
        frame = png.empty() ? solid_frame(display, window, width, height, color)
                            : load_frame(display, window, png);
    } catch (const std::exception& e) {
        std::cerr << "fake_game_window: " << e.what() << "\n";
        return 1;
    }
    XResizeWindow(display, window, static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height));
    if (!title.empty()) {
        XStoreName(display, window, title.c_str());
        XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
    }
    // Xlib reads one C long for a format 32 item, which is why pid is an unsigned long and not a
    // pid_t.
    XChangeProperty(display, window, atom(display, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (type != "normal") {
        const std::string type_name = "_NET_WM_WINDOW_TYPE_" + std::string(type == "utility" ? "UTILITY"
                                                                           : type == "dock"  ? "DOCK"
                                                                                             : "DESKTOP");
        const Atom value = atom(display, type_name.c_str());
        XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = no_input ? False : True;
    XSetWMHints(display, window, &hints);
    set_state(display, window, hidden, above);
    GC gc = XCreateGC(display, window, 0, nullptr);
    // Nothing is drawn here. Mapping leads to an Expose event, and the loop below answers it with
    // the first draw and the "ready" line.
    XMapWindow(display, window);
    XFlush(display);

    bool announced = false;
    bool input_open = true;
    std::string pending;
    for (;;) {
        // Events must be drained before poll: Xlib may already have read them from the socket into
        // its own queue, where poll cannot see them. XPending also sends out buffered requests.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (logging) log_input(event);
            // Skips map and resize notices as well as the NoExpose events that the copies in draw
            // cause.
            if (event.type != Expose) continue;
            draw(display, window, gc, frame);
            if (!announced) {
                std::cout << "ready " << window << std::endl;
                announced = true;
            }
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        // Waits without a time limit. After the end of input only the display is watched;
        // otherwise the closed stdin would wake the loop endlessly.
        if (poll(fds, input_open ? 2 : 1, -1) < 0) continue;
        if (!input_open || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
        char buffer[512];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input_open = false;  // without commands the window stays until killed
            continue;
        }
        // A read may end in the middle of a line, so "show a.p" waits here until "ng" and the
        // newline arrive. One read may also bring several commands, which the loop below takes in
        // order.
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::istringstream line(pending.substr(0, end));
            pending.erase(0, end + 1);
            std::string command;
            line >> command;
            if (command == "quit") return 0;
            if (command == "unmap") XUnmapWindow(display, window);
            if (command == "map") XMapWindow(display, window);
            if (command == "state") {
                std::string state;
                line >> state;
                // Any word other than "hidden" means normal. The choice made with --above is kept
                // and written again.
                hidden = state == "hidden";
                set_state(display, window, hidden, above);
            }
            if (command == "move") {
                int mx = 0;
                int my = 0;
                if (line >> mx >> my) XMoveWindow(display, window, mx, my);
            }
            if (command == "show") {
                std::string path;
                line >> path;
                try {
                    // The new frame is loaded before the old one is released, so a file that
                    // cannot be read leaves the current picture on screen and available for later
                    // Expose events.
                    Frame next = load_frame(display, window, path);
                    // The resize has to come before the draw, since the server clips the copy to
                    // the window's current size.
                    XResizeWindow(display, window, static_cast<unsigned>(next.width),
                                  static_cast<unsigned>(next.height));
                    XFreePixmap(display, frame.pixmap);
                    frame = next;
                    draw(display, window, gc, frame);
                } catch (const std::exception& e) {
                    std::cerr << "fake_game_window: " << e.what() << "\n";
                }
            }
            // Makes sure the server has carried out the command before "done" is printed. That
            // line means handled, not successful: it also follows a failed "show" and an unknown
            // word.
            XSync(display, False);
            std::cout << "done " << command << std::endl;
        }
    }
}
