// Window facts come from EWMH properties where a window manager keeps them and
// from the plain window tree where none runs (the test servers). Reads that
// fail because a window went away count as "not there"; a lost connection or
// a refused geometry read throws, as the interface asks.
#include "client/platform/linux/x11_desktop_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "client/platform/linux/x11_errors.h"
#include "client/platform/occluder_rules.h"

namespace vardant::platform {
namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFFUL;
// The ICCCM value of WM_STATE for an iconified window.
constexpr long kIconicState = 3;

// Kept in the same order as AtomIndex, whose values index both this list and the interned atoms.
const char* const kAtomNames[] = {
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "WM_STATE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_DND",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
};
enum AtomIndex {
    SUPPORTING_WM_CHECK,
    ACTIVE_WINDOW,
    CLIENT_LIST_STACKING,
    WM_NAME_UTF8,
    UTF8_STRING,
    WM_STATE,
    STATE,
    STATE_HIDDEN,
    STATE_ABOVE,
    WM_DESKTOP,
    CURRENT_DESKTOP,
    FRAME_EXTENTS,
    WM_PID,
    WINDOW_TYPE,
    TYPE_UTILITY,
    TYPE_TOOLBAR,
    TYPE_TOOLTIP,
    TYPE_NOTIFICATION,
    TYPE_DND,
    TYPE_MENU,
    TYPE_DROPDOWN_MENU,
    TYPE_POPUP_MENU,
    TYPE_DESKTOP,
    TYPE_DOCK,
    ATOM_COUNT
};
// Compares the counts only; two swapped entries would still compile and mix up their atoms.
static_assert(std::size(kAtomNames) == ATOM_COUNT);

// One connection per thread: Xlib connections are not shared across threads here.
struct ThreadConnection {
    // Null until the thread first needs it and again after a loss. The atoms belong to this
    // connection and are fetched anew with it.
    Display* display = nullptr;
    Atom atoms[ATOM_COUNT] = {};
    ThreadConnection() = default;
    ThreadConnection(const ThreadConnection&) = delete;
    ThreadConnection& operator=(const ThreadConnection&) = delete;
    ~ThreadConnection() { x11::close_display(display); }
};
// Destroyed when its thread ends, which closes that thread's connection.
thread_local ThreadConnection t_connection;

// Throws for a lost connection; an error recorded meanwhile is returned.
std::optional<std::string> after(const char* request) {
    // The display is cleared before the throw, so the next connection() opens a new one. A View
    // made earlier still holds the old pointer and must not be used after this exception.
    if (x11::connection_lost()) {
        x11::close_display(t_connection.display);
        t_connection.display = nullptr;
        throw std::runtime_error(std::string("Lost the connection to the X display during ") + request);
    }
    return x11::take_error(request);
}

ThreadConnection& connection() {
    // Catches a loss noticed since the last request, so callers start with a fresh connection and
    // not with an exception.
    if (t_connection.display && x11::connection_lost()) {
        x11::close_display(t_connection.display);
        t_connection.display = nullptr;
    }
    if (!t_connection.display) {
        std::string failure;
        Display* display = x11::open_display(failure);
        if (!display) throw std::runtime_error(failure);
        // One call interns the whole list. False creates atoms the server does not know yet, so
        // names no window manager has used still get a valid value.
        if (!XInternAtoms(display, const_cast<char**>(kAtomNames), ATOM_COUNT, False, t_connection.atoms)) {
            x11::close_display(display);
            throw std::runtime_error("Cannot intern the window manager atoms");
        }
        // Stored only once the atoms are there, so a failed start leaves no half-ready connection
        // behind.
        t_connection.display = display;
    }
    return t_connection;
}

// The facts of one thread's connection, read on demand.
class View {
public:
    // Make a new View for each operation: it copies the display pointer, and connection() replaces
    // that pointer after a loss.
    View() : c_(connection()), d_(c_.display), root_(DefaultRootWindow(d_)) {}

    Atom atom(AtomIndex index) const { return c_.atoms[index]; }

    // Format-32 items of a property; empty when absent or the window is gone.
    std::vector<unsigned long> cardinals(Window window, Atom property, Atom type) const {
        std::vector<unsigned long> items;
        read_property(window, property, type, 32, [&](const unsigned char* data, unsigned long count) {
            // Xlib hands out format-32 items as longs, 8 bytes each on 64-bit Linux. Reading them
            // as 32-bit integers would give wrong items.
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        });
        return items;
    }

    std::string text(Window window, Atom property, Atom type) const {
        std::string value;
        read_property(window, property, type, 8, [&](const unsigned char* data, unsigned long count) {
            value.assign(reinterpret_cast<const char*>(data), count);
        });
        return value;
    }

    // A running manager names a check window on the root, and that window names itself. The second
    // read rules out a property left by a manager that has ended: its window is gone, so the echo
    // is empty.
    bool window_manager() const {
        const auto check = cardinals(root_, atom(SUPPORTING_WM_CHECK), XA_WINDOW);
        if (check.empty() || check[0] == 0) return false;
        const auto echo = cardinals(check[0], atom(SUPPORTING_WM_CHECK), XA_WINDOW);
        return !echo.empty() && echo[0] == check[0];
    }

    // 0 for none, PointerRoot or a read that failed.
    Window foreground(bool with_wm) const {
        if (with_wm) {
            // The manager publishes the client window itself, so no climb through parents is
            // needed here.
            const auto active = cardinals(root_, atom(ACTIVE_WINDOW), XA_WINDOW);
            return active.empty() ? 0 : active[0];
        }
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d_, &focus, &revert);
        if (after("XGetInputFocus") || focus == None || focus == PointerRoot || focus == root_) return 0;
        // The focus may sit on an inner window, while stacking() lists children of the root. The
        // climb makes the two comparable: with focus on C inside B inside A, and A directly under
        // the root, the answer is A.
        for (Window current = focus;;) {
            Window root_return = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const Status ok = XQueryTree(d_, current, &root_return, &parent, &children, &count);
            // Freed before after(), which may throw. The list is not needed, but XQueryTree
            // allocates it on each round.
            if (children) XFree(children);
            if (after("XQueryTree") || !ok) return 0;
            if (parent == root_) return current;
            current = parent;
        }
    }

    // Top first.
    std::vector<Window> stacking(bool with_wm) const {
        std::vector<Window> order;
        if (with_wm) {
            // With a manager, the root's children may be its frames, so the list of client windows
            // is used instead. A missing property gives an empty order and no exception.
            for (unsigned long w : cardinals(root_, atom(CLIENT_LIST_STACKING), XA_WINDOW))
                order.push_back(w);
        } else {
            Window root_return = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const Status ok = XQueryTree(d_, root_, &root_return, &parent, &children, &count);
            const auto error = after("XQueryTree");
            if (children) {
                order.assign(children, children + count);
                XFree(children);
            }
            if (error) throw std::runtime_error(*error);
            if (!ok) throw std::runtime_error("XQueryTree failed");
        }
        // Both sources list the bottom window first.
        std::reverse(order.begin(), order.end());
        return order;
    }

    std::string title(Window window) const {
        std::string name = text(window, atom(WM_NAME_UTF8), atom(UTF8_STRING));
        // The older WM_NAME may come in several encodings, so any type is accepted and its bytes
        // are returned unconverted.
        return name.empty() ? text(window, XA_WM_NAME, AnyPropertyType) : name;
    }

    bool viewable(Window window) const {
        XWindowAttributes attributes{};
        const Status ok = XGetWindowAttributes(d_, window, &attributes);
        // IsViewable needs all ancestors mapped too, so a mapped window inside an unmapped parent
        // does not pass.
        return !after("XGetWindowAttributes") && ok && attributes.map_state == IsViewable;
    }

    bool has_state(Window window, AtomIndex state) const {
        const auto states = cardinals(window, atom(STATE), XA_ATOM);
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }

    // Asks both conventions, the ICCCM state and the EWMH hidden flag, as a manager may set just
    // one. Without a manager both are normally absent, and the window counts as not minimised.
    bool minimised(Window window) const {
        const auto wm_state = cardinals(window, atom(WM_STATE), atom(WM_STATE));
        if (!wm_state.empty() && static_cast<long>(wm_state[0]) == kIconicState) return true;
        return has_state(window, STATE_HIDDEN);
    }

    // Unknown counts as the same desktop: a missing property on the window or on the root gives
    // false.
    bool on_other_desktop(Window window) const {
        const auto desktop = cardinals(window, atom(WM_DESKTOP), XA_CARDINAL);
        if (desktop.empty() || desktop[0] == kAllDesktops) return false;
        const auto current = cardinals(root_, atom(CURRENT_DESKTOP), XA_CARDINAL);
        if (current.empty() || current[0] == kAllDesktops) return false;
        return desktop[0] != current[0];
    }

    // A window that does not state its process id counts as foreign.
    bool ours(Window window) const {
        const auto pid = cardinals(window, atom(WM_PID), XA_CARDINAL);
        return !pid.empty() && pid[0] == static_cast<unsigned long>(getpid());
    }

    std::vector<unsigned long> types(Window window) const {
        return cardinals(window, atom(WINDOW_TYPE), XA_ATOM);
    }

    // A window may list several types; one match is enough.
    bool has_type(const std::vector<unsigned long>& types, std::initializer_list<AtomIndex> wanted) const {
        return std::any_of(types.begin(), types.end(), [&](unsigned long type) {
            return std::any_of(wanted.begin(), wanted.end(),
                               [&](AtomIndex one) { return type == atom(one); });
        });
    }

    bool tool_or_no_activate(Window window, const std::vector<unsigned long>& types) const {
        // The types are already at hand, so this test costs no request; the hints are fetched only
        // when it does not decide.
        if (has_type(types, {TYPE_UTILITY, TYPE_TOOLBAR, TYPE_TOOLTIP, TYPE_NOTIFICATION, TYPE_DND, TYPE_MENU,
                             TYPE_DROPDOWN_MENU, TYPE_POPUP_MENU})) {
            return true;
        }
        XWMHints* hints = XGetWMHints(d_, window);
        const bool failed = after("XGetWMHints").has_value();
        // The input field has a meaning only when InputHint is set in the flags.
        const bool refuses_input = !failed && hints && (hints->flags & InputHint) && hints->input == False;
        if (hints) XFree(hints);
        return refuses_input;
    }

    // Exclusive right and bottom edges, widened by the frame a window manager draws.
    EdgeRect rect(Window window) const {
        Window root_return = 0;
        int x = 0;
        int y = 0;
        unsigned int width = 0;
        unsigned int height = 0;
        unsigned int border = 0;
        unsigned int depth = 0;
        const Status ok = XGetGeometry(d_, window, &root_return, &x, &y, &width, &height, &border, &depth);
        if (auto error = after("XGetGeometry")) throw std::runtime_error(*error);
        if (!ok) throw std::runtime_error("XGetGeometry failed");
        Window child = 0;
        // XGetGeometry gives a position relative to the parent, which may be a manager's frame.
        // Translating the window's own corner (0, 0) replaces x and y with root coordinates.
        XTranslateCoordinates(d_, window, root_, 0, 0, &x, &y, &child);
        if (auto error = after("XTranslateCoordinates")) throw std::runtime_error(*error);
        EdgeRect edges{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
        const auto frame = cardinals(window, atom(FRAME_EXTENTS), XA_CARDINAL);
        // The order is left, right, top, bottom. An 800x600 client at (100, 130) with extents 4,
        // 4, 26, 4 gives the edges 96, 104, 904, 734.
        if (frame.size() == 4) {
            edges.left -= static_cast<int>(frame[0]);
            edges.right += static_cast<int>(frame[1]);
            edges.top -= static_cast<int>(frame[2]);
            edges.bottom += static_cast<int>(frame[3]);
        }
        return edges;
    }

    // The rules in order; the first that fails ends the test. Every request is
    // a round trip, and a poll may test dozens of windows: the window type
    // and the rectangle are read once for the rules that share them.
    bool covers(Window window, const EdgeRect& game) const {
        // Windows nobody can see, our own windows and untitled helpers drop out before the type,
        // hints and geometry are requested.
        if (!viewable(window) || minimised(window) || ours(window) || on_other_desktop(window) ||
            title(window).empty()) {
            return false;
        }
        const auto window_types = types(window);
        // Panels and the desktop background are skipped whatever their size.
        if (tool_or_no_activate(window, window_types) || has_type(window_types, {TYPE_DESKTOP, TYPE_DOCK}))
            return false;
        // Unlike the tests above, this throws if the window closed in the meantime.
        const EdgeRect edges = rect(window);
        return large_enough_to_cover(edges) && overlaps_enough(edges, game);
    }

    // True once the focus request went through.
    bool focus(Window window, bool with_wm) const {
        if (with_wm) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = atom(ACTIVE_WINDOW);
            event.xclient.format = 32;
            event.xclient.data.l[0] = 2;  // a pager-like request: obeyed without a user time
            event.xclient.data.l[1] = CurrentTime;
            // Sent to the root with these masks because a window manager listens there for such
            // requests.
            XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        } else {
            XSetInputFocus(d_, window, RevertToParent, CurrentTime);
        }
        // Waits until the server has handled the request, so its error has arrived before after()
        // looks. With a manager, true means the message was sent, not that the manager obeyed.
        XSync(d_, False);
        return !after("XSetInputFocus");
    }

    Display* display() const { return d_; }

private:
    // Hands the property's items to `use` when it holds some of `format` bits.
    template <typename Use>
    void read_property(Window window, Atom property, Atom type, int format, Use&& use) const {
        Atom actual = None;
        int actual_format = 0;
        unsigned long count = 0;
        unsigned long rest = 0;
        unsigned char* data = nullptr;
        // Reads at most 4096 units of 32 bits, that is 4096 items or 16384 bytes of text; the rest
        // of a longer value is left out.
        const int status = XGetWindowProperty(d_, window, property, 0, 4096, False, type, &actual,
                                              &actual_format, &count, &rest, &data);
        const bool failed = after("XGetWindowProperty").has_value();
        // An absent property reports format 0 and is skipped. One of another type arrives with no
        // items, so the caller's result stays empty.
        if (status == Success && !failed && data && actual_format == format) use(data, count);
        if (data) XFree(data);
    }

    // The constructor initialises these in the order declared here: d_ reads c_, and root_ reads
    // d_.
    ThreadConnection& c_;
    Display* d_;
    Window root_;
};

bool member(std::span<const NativeWindow> windows, Window window) {
    return std::find(windows.begin(), windows.end(), static_cast<NativeWindow>(window)) != windows.end();
}

class X11DesktopWindows final : public DesktopWindows {
public:
    // Connects at once, so an unreachable display throws here, where the maker can still refuse
    // the backend. Other threads open their own connection on first use.
    explicit X11DesktopWindows(std::string title_prefix) : prefix_(std::move(title_prefix)) { connection(); }

    GameView game_view(const GameViewQuery& query) override {
        const View view;
        const bool with_wm = view.window_manager();
        GameView answer;
        const Window front = view.foreground(with_wm);
        // With nothing in front the answer keeps its defaults, and no game is looked for.
        if (front == 0) return answer;
        if (member(query.visible_overlays, front)) {
            answer.in_front = InFront::our_overlay;
            return answer;
        }
        // The stacking order is read on first need and then kept, so the search for the game and
        // the cover test use the same list. With a cached game in front it is not requested at
        // all.
        std::optional<std::vector<Window>> order;
        const auto stack = [&]() -> const std::vector<Window>& {
            if (!order) order = view.stacking(with_wm);
            return *order;
        };
        Window game = 0;
        // A cached game saves the title search. It is checked for being viewable, not for its
        // title.
        if (query.cached_game != 0 && view.viewable(query.cached_game)) {
            game = query.cached_game;
        } else {
            for (Window window : stack()) {
                if (view.viewable(window) && is_game_title(view.title(window))) {
                    game = window;
                    break;
                }
            }
        }
        answer.in_front = InFront::other;
        answer.game = game;
        if (game == 0) return answer;  // no game: no title test either
        if (view.minimised(game) || view.on_other_desktop(game)) {
            answer.minimised_or_cloaked = true;
            return answer;
        }
        const EdgeRect game_rect = view.rect(game);
        // Turns edges into position and size: 96, 104, 904, 734 become 96, 104, 808, 630.
        answer.rect = {game_rect.left, game_rect.top, game_rect.right - game_rect.left,
                       game_rect.bottom - game_rect.top};
        // Judged by title, so another window of the game in front counts as well. The cover test
        // is then skipped.
        if (is_game_title(view.title(front))) {
            answer.in_front = InFront::game;
            return answer;
        }
        for (Window window : stack()) {
            // The list runs from the top, so what follows the game lies below it and cannot cover
            // it.
            if (window == game) break;
            if (member(query.visible_overlays, window)) continue;
            if (view.covers(window, game_rect)) {
                answer.covered = true;
                break;
            }
        }
        return answer;
    }

    InFront in_front(std::span<const NativeWindow> ours) noexcept override {
        // The function is noexcept, so a lost connection must not escape. It is reported as
        // nothing in front, and the next call connects again.
        try {
            const View view;
            const Window front = view.foreground(view.window_manager());
            if (front == 0) return InFront::nothing;
            if (member(ours, front)) return InFront::our_overlay;
            return is_game_title(view.title(front)) ? InFront::game : InFront::other;
        } catch (...) {
            return InFront::nothing;
        }
    }

    ClickThrough make_click_through(NativeWindow window) override {
        const View view;
        int major = 0;
        int minor = 0;
        // Input shapes came with version 1.1 of the Shape extension: 1.0 is refused, 1.1 and 2.0
        // pass.
        if (!XShapeQueryVersion(view.display(), &major, &minor) || major < 1 || (major == 1 && minor < 1)) {
            return {ClickThrough::Outcome::failed, "no input shapes on this X server"};
        }
        // Setting the input shape to no rectangles leaves no spot that takes the pointer, so
        // clicks reach the window below. What the window draws is not changed.
        XShapeCombineRectangles(view.display(), static_cast<Window>(window), ShapeInput, 0, 0, nullptr, 0,
                                ShapeSet, Unsorted);
        // Forces an error to arrive now, so that it lands in this result and not in a later
        // request's.
        XSync(view.display(), False);
        if (auto error = after("XShapeCombineRectangles")) return {ClickThrough::Outcome::failed, *error};
        return {ClickThrough::Outcome::done, {}};
    }

    void keep_on_top() override {
        const View view;
        const bool with_wm = view.window_manager();
        if (with_wm) return;  // the window manager keeps stay-on-top windows there
        bool other_seen = false;
        bool buried = false;
        std::vector<Window> above;  // top first
        for (Window window : view.stacking(with_wm)) {
            if (!view.viewable(window)) continue;
            if (view.ours(window)) {
                // Our ordinary windows are left where they are and do not count as something that
                // buries an overlay.
                if (!view.has_state(window, STATE_ABOVE)) continue;
                above.push_back(window);
                // Set once a foreign window was met higher up. From the top, overlay A, overlay B,
                // other is left alone; other, A, B needs raising.
                buried = buried || other_seen;
            } else {
                other_seen = true;
            }
        }
        if (!buried) return;
        // Raised from the lowest up: with A above B, B goes first and then A, which keeps their
        // order.
        for (auto it = above.rbegin(); it != above.rend(); ++it) XRaiseWindow(view.display(), *it);
        XFlush(view.display());
        after("XRaiseWindow");
    }

    FrontResult bring_to_front(NativeWindow window,
                               const std::function<void()>& raise_and_activate) override {
        const View view;
        const bool with_wm = view.window_manager();
        // Saves the focus change and the callback when there is nothing to do.
        if (view.foreground(with_wm) == static_cast<Window>(window)) return FrontResult::already_in_front;
        // Qt's own activation carries its last event time, which the server
        // ignores after a focus change made by another client.
        view.focus(static_cast<Window>(window), with_wm);
        if (raise_and_activate) raise_and_activate();
        // Says that the steps were taken; neither the focus result nor the callback is checked.
        return FrontResult::brought;
    }

    // The reader grabs the screen rectangle the game covers, overlays included.
    bool game_capture_includes_other_windows() const override { return true; }

    bool give_focus_to_game() override {
        const View view;
        const bool with_wm = view.window_manager();
        for (Window window : view.stacking(with_wm)) {
            const std::string name = view.title(window);
            // An empty prefix matches every title, so untitled windows need a test of their own.
            if (name.empty() || !is_game_title(name)) continue;
            // The topmost match decides: if its focus request fails, no lower window is tried.
            return view.focus(window, with_wm);
        }
        return false;
    }

private:
    // Compares the start of the title, with case: the prefix "Game" accepts "Game - Menu" but not
    // "My Game" or "game".
    bool is_game_title(std::string_view title) const { return title.starts_with(prefix_); }

    std::string prefix_;
};

}  // namespace

std::shared_ptr<DesktopWindows> make_x11_desktop_windows(std::string title_prefix) {
    return std::make_shared<X11DesktopWindows>(std::move(title_prefix));
}

// Counts for the calling thread's connection alone and starts again after a reconnect.
// XNextRequest gives the number of the coming request, so 11 means 10 were sent.
unsigned long x11_desktop_requests_sent() {
    return t_connection.display ? XNextRequest(t_connection.display) - 1 : 0;
}

}  // namespace vardant::platform
