// A stand-in for the game window on a test X server: a top-level window
// titled like the game's, at an exact position (no window manager runs), that
// shows a PNG 1:1. Frames switch atomically: each is drawn into a pixmap and
// copied to the window in one request. Prints "ready <wid>" once drawn.
// Commands on stdin: "show <png>", "move <x> <y>", "unmap", "map", "quit".
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kTitle = "Entropia Universe Client (test)";

struct Frame {
    Pixmap pixmap = 0;
    int width = 0;
    int height = 0;
};

Frame load_frame(Display* display, Window window, const std::string& path) {
    cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    if (bgr.empty()) throw std::runtime_error("cannot read " + path);
    const int screen = DefaultScreen(display);
    // 32-bit pixels B, G, R, X: the layout of a 24-bit TrueColor screen.
    std::vector<char> pixels(static_cast<std::size_t>(bgr.cols) * bgr.rows * 4, 0);
    for (int y = 0; y < bgr.rows; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            const auto& px = bgr.at<cv::Vec3b>(y, x);
            std::memcpy(&pixels[(static_cast<std::size_t>(y) * bgr.cols + x) * 4], &px[0], 3);
        }
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, pixels.data(),
                                 static_cast<unsigned>(bgr.cols), static_cast<unsigned>(bgr.rows), 32, 0);
    Frame frame{
        XCreatePixmap(display, window, static_cast<unsigned>(bgr.cols), static_cast<unsigned>(bgr.rows), 24),
        bgr.cols, bgr.rows};
    GC gc = XCreateGC(display, frame.pixmap, 0, nullptr);
    XPutImage(display, frame.pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(bgr.cols),
              static_cast<unsigned>(bgr.rows));
    XFreeGC(display, gc);
    image->data = nullptr;  // owned by the vector
    XDestroyImage(image);
    return frame;
}

void draw(Display* display, Window window, GC gc, const Frame& frame) {
    XCopyArea(display, frame.pixmap, window, gc, 0, 0, static_cast<unsigned>(frame.width),
              static_cast<unsigned>(frame.height), 0, 0);
    XSync(display, False);
}

bool parse_pair(const std::string& text, char separator, int& a, int& b) {
    return std::sscanf(text.c_str(), separator == ',' ? "%d,%d" : "%d %d", &a, &b) == 2;
}

}  // namespace

int main(int argc, char** argv) {
    int x = 0;
    int y = 0;
    std::string png;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--pos" && parse_pair(argv[i + 1], ',', x, y)) continue;
        if (flag == "--show") {
            png = argv[i + 1];
            continue;
        }
        std::cerr << "usage: fake_game_window --pos X,Y --show PNG\n";
        return 2;
    }
    if (png.empty()) {
        std::cerr << "usage: fake_game_window --pos X,Y --show PNG\n";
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
    Window window = XCreateWindow(display, root, x, y, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixmap | CWEventMask, &attributes);
    Frame frame;
    try {
        frame = load_frame(display, window, png);
    } catch (const std::exception& e) {
        std::cerr << "fake_game_window: " << e.what() << "\n";
        return 1;
    }
    XResizeWindow(display, window, static_cast<unsigned>(frame.width), static_cast<unsigned>(frame.height));
    XStoreName(display, window, kTitle);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(kTitle), static_cast<int>(std::strlen(kTitle)));
    GC gc = XCreateGC(display, window, 0, nullptr);
    XMapWindow(display, window);
    XFlush(display);

    bool announced = false;
    bool input_open = true;
    std::string pending;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != Expose) continue;
            draw(display, window, gc, frame);
            if (!announced) {
                std::cout << "ready " << window << std::endl;
                announced = true;
            }
        }
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, input_open ? 2 : 1, -1) < 0) continue;
        if (!input_open || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
        char buffer[512];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input_open = false;  // without commands the window stays until killed
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::istringstream line(pending.substr(0, end));
            pending.erase(0, end + 1);
            std::string command;
            line >> command;
            if (command == "quit") return 0;
            if (command == "unmap") XUnmapWindow(display, window);
            if (command == "map") XMapWindow(display, window);
            if (command == "move") {
                int mx = 0;
                int my = 0;
                if (line >> mx >> my) XMoveWindow(display, window, mx, my);
            }
            if (command == "show") {
                std::string path;
                line >> path;
                try {
                    Frame next = load_frame(display, window, path);
                    XResizeWindow(display, window, static_cast<unsigned>(next.width),
                                  static_cast<unsigned>(next.height));
                    XFreePixmap(display, frame.pixmap);
                    frame = next;
                    draw(display, window, gc, frame);
                } catch (const std::exception& e) {
                    std::cerr << "fake_game_window: " << e.what() << "\n";
                }
            }
            XSync(display, False);
            std::cout << "done " << command << std::endl;
        }
    }
}
