/*
 * Simulates the system's window and drawing calls over a list of windows the test fills in. Each
 * override first journals its system name, directly or through step(). For a capture, get_dc ties
 * a handle to a window, select_object puts a bitmap into a memory context, print_window or bit_blt
 * copies the window's pixels there, and get_di_bits reads them out. Handing out and giving back
 * handles moves the created and released counts. Nothing here locks, so calls from several threads
 * must not overlap.
 */
#include "client/platform/fake/fake_window_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vardant::platform {
namespace {

// The object a fresh memory context holds, as the system's stock bitmap.
constexpr GdiHandle kStockBitmap = 1;

}  // namespace

// Closed windows are skipped, so a call on one fails like a call on an unknown handle. The result
// points into `windows` and is lost when that vector reallocates.
FakeWindow* FakeWindowSystem::find(WindowHandle window) {
    for (auto& w : windows) {
        if (w.handle == window && !w.closed) return &w;
    }
    return nullptr;
}

// The window is looked up anew at each use: once it closes, its context no longer serves as a
// source, yet can still be released.
FakeWindow* FakeWindowSystem::window_of_dc(DcHandle dc) {
    auto it = window_dcs_.find(dc);
    return it == window_dcs_.end() ? nullptr : find(it->second);
}

// Null for an unknown context and for one still holding the stock bitmap, which has no entry in
// bitmaps_.
FakeWindowSystem::Bitmap* FakeWindowSystem::selected_bitmap(DcHandle memory_dc) {
    auto dc = memory_dcs_.find(memory_dc);
    if (dc == memory_dcs_.end()) return nullptr;
    auto bitmap = bitmaps_.find(dc->second);
    return bitmap == bitmaps_.end() ? nullptr : &bitmap->second;
}

std::vector<WindowHandle> FakeWindowSystem::enum_windows() {
    calls.push_back("EnumWindows");
    std::vector<WindowHandle> handles;
    for (const auto& w : windows) {
        if (!w.closed) handles.push_back(w.handle);
    }
    return handles;
}

bool FakeWindowSystem::is_window_visible(WindowHandle window) {
    calls.push_back("IsWindowVisible");
    auto* w = find(window);
    return w && w->visible;
}

int FakeWindowSystem::get_window_text_length(WindowHandle window) {
    step("GetWindowTextLengthW");
    auto* w = find(window);
    return w ? static_cast<int>(w->title.size()) : 0;
}

std::string FakeWindowSystem::get_window_text(WindowHandle window, int buffer_size) {
    calls.push_back("GetWindowTextW");
    auto* w = find(window);
    if (!w || buffer_size <= 0) return {};
    // One place of the buffer is left for the terminating null, as in the system call: a size of 5
    // turns "Notepad" into "Note", and a size of 1 gives an empty text.
    return w->title.substr(0, static_cast<std::size_t>(buffer_size - 1));
}

bool FakeWindowSystem::get_client_rect(WindowHandle window, WinRect& rect) {
    calls.push_back("GetClientRect");
    auto* w = find(window);
    if (!w) return false;
    rect = w->client;
    return true;
}

bool FakeWindowSystem::client_to_screen(WindowHandle window, WinPoint& point) {
    calls.push_back("ClientToScreen");
    auto* w = find(window);
    if (!w) return false;
    // Shifts the given point: (5, 7) in a window whose origin is (100, 50) becomes (105, 57).
    point.x += w->origin.x;
    point.y += w->origin.y;
    return true;
}

WindowHandle FakeWindowSystem::get_foreground_window() {
    step("GetForegroundWindow");
    return foreground;
}

// The name is journaled before the throw or refusal, so failed calls appear in `calls` too.
// throw_on is cleared before throwing, which lets cleanup code call the same function again, while
// a name in `refuse` stays refused.
bool FakeWindowSystem::step(const char* name) {
    calls.push_back(name);
    if (!throw_on.empty() && throw_on == name) {
        throw_on.clear();
        throw std::runtime_error(std::string(name) + " failed");
    }
    return refuse.count(name) == 0;
}

WindowHandle FakeWindowSystem::get_top_window() {
    step("GetTopWindow");
    for (const auto& w : windows)
        if (!w.closed) return w.handle;
    return 0;
}

// Walks the z-order past closed windows: with 10, 20 and 30 listed and 20 closed, the one after 10
// is 30. The last window, or a handle that is not found, gives 0.
WindowHandle FakeWindowSystem::get_window(WindowHandle window, unsigned command) {
    if (!step("GetWindow") || command != 2) return 0;
    bool after = false;
    for (const auto& w : windows) {
        if (w.closed) continue;
        if (after) return w.handle;
        after = w.handle == window;
    }
    return 0;
}

bool FakeWindowSystem::is_iconic(WindowHandle window) {
    step("IsIconic");
    auto* w = find(window);
    return w && w->iconic;
}

std::uint32_t FakeWindowSystem::get_window_thread_process_id(WindowHandle window, std::uint32_t& process_id) {
    if (!step("GetWindowThreadProcessId")) return 0;
    auto* w = find(window);
    if (!w) return 0;
    // Written on success only; after a failure the caller's variable keeps its old value.
    process_id = w->process_id;
    return w->thread_id;
}

std::uint32_t FakeWindowSystem::get_current_process_id() {
    step("GetCurrentProcessId");
    return current_process_id;
}

std::uint32_t FakeWindowSystem::get_current_thread_id() {
    step("GetCurrentThreadId");
    return current_thread_id;
}

bool FakeWindowSystem::dwm_get_window_attribute(WindowHandle window, unsigned attribute,
                                                std::uint32_t& value) {
    if (!step("DwmGetWindowAttribute")) return false;
    auto* w = find(window);
    if (!w || attribute != 14) return false;
    value = w->cloaked;
    return true;
}

std::int32_t FakeWindowSystem::get_window_long(WindowHandle window, int index) {
    step("GetWindowLongW");
    auto* w = find(window);
    return w && index == -20 ? w->ex_style : 0;
}

bool FakeWindowSystem::set_window_long(WindowHandle window, int index, std::int32_t value) {
    if (!step("SetWindowLongW")) return false;
    auto* w = find(window);
    if (!w || index != -20) return false;
    w->ex_style = value;
    return true;
}

std::string FakeWindowSystem::get_class_name(WindowHandle window, int buffer_size) {
    if (!step("GetClassNameW")) return {};
    auto* w = find(window);
    if (!w || buffer_size <= 0) return {};
    return w->class_name.substr(0, static_cast<std::size_t>(buffer_size - 1));
}

bool FakeWindowSystem::get_window_rect(WindowHandle window, WinRect& rect) {
    if (!step("GetWindowRect")) return false;
    auto* w = find(window);
    if (!w) return false;
    rect = w->window_rect;
    return true;
}

bool FakeWindowSystem::set_foreground_window(WindowHandle window) {
    // step() comes first so that the attempt is journaled even for a closed window. On failure the
    // foreground stays as it was.
    if (!step("SetForegroundWindow") || !find(window)) return false;
    foreground = window;
    return true;
}

bool FakeWindowSystem::attach_thread_input(std::uint32_t, std::uint32_t, bool) {
    return step("AttachThreadInput");
}

DcHandle FakeWindowSystem::get_dc(WindowHandle window) {
    calls.push_back("GetDC");
    if (no_dc || !find(window)) return 0;
    // Window contexts, memory contexts and bitmaps draw from this one counter, which starts at
    // 100, so no two share a number and none equals the stock bitmap's 1.
    DcHandle dc = next_handle_++;
    window_dcs_[dc] = window;
    ++created;
    return dc;
}

DcHandle FakeWindowSystem::create_compatible_dc(DcHandle) {
    calls.push_back("CreateCompatibleDC");
    DcHandle dc = next_handle_++;
    // The first select_object on this context returns the stock bitmap, which the caller can
    // select back before deleting its own.
    memory_dcs_[dc] = kStockBitmap;
    ++created;
    return dc;
}

GdiHandle FakeWindowSystem::create_compatible_bitmap(DcHandle, int width, int height) {
    calls.push_back("CreateCompatibleBitmap");
    GdiHandle handle = next_handle_++;
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // Starts zeroed, so parts that draw() does not reach read back as 0. A bitmap of 2 by 3 takes
    // 24 bytes.
    bitmap.pixels.assign(static_cast<std::size_t>(std::max(0, width) * std::max(0, height) * 4), 0);
    bitmaps_[handle] = std::move(bitmap);
    ++created;
    return handle;
}

GdiHandle FakeWindowSystem::select_object(DcHandle dc, GdiHandle object) {
    calls.push_back("SelectObject");
    auto it = memory_dcs_.find(dc);
    if (it == memory_dcs_.end()) return 0;
    GdiHandle previous = it->second;
    it->second = object;
    return previous;
}

// Copies the part that window and bitmap have in common, aligned at the top left. For a client
// area of 4 by 3 and a bitmap of 2 by 2, the second row is read from byte 16 and written at byte
// 8, 8 bytes long, because each side has its own row length.
void FakeWindowSystem::draw(DcHandle memory_dc, const FakeWindow& window,
                            const std::vector<std::uint8_t>& pixels) {
    Bitmap* bitmap = selected_bitmap(memory_dc);
    if (!bitmap) return;
    int width = window.client.right - window.client.left;
    int rows = std::min(bitmap->height, window.client.bottom - window.client.top);
    int columns = std::min(bitmap->width, width);
    for (int y = 0; y < rows; ++y) {
        std::size_t from = static_cast<std::size_t>(y * width * 4);
        // Pixel data shorter than the client size ends the copy here instead of being read past
        // its end; the rows already copied stay.
        if (from + static_cast<std::size_t>(columns * 4) > pixels.size()) break;
        std::memcpy(bitmap->pixels.data() + static_cast<std::size_t>(y * bitmap->width * 4),
                    pixels.data() + from, static_cast<std::size_t>(columns * 4));
    }
}

bool FakeWindowSystem::print_window(WindowHandle window, DcHandle dc, unsigned) {
    calls.push_back("PrintWindow");
    auto* w = find(window);
    if (print_fails || !w) return false;
    // Takes `content`, where bit_blt takes `on_screen`, so a test that fills them differently can
    // tell which way the picture came.
    draw(dc, *w, w->content);
    return true;
}

bool FakeWindowSystem::bit_blt(DcHandle destination, int, int, int, int, DcHandle source, int, int,
                               std::uint32_t raster_operation) {
    calls.push_back("BitBlt");
    auto* w = window_of_dc(source);
    // The source must come from get_dc and its window must still be open; a memory context is not
    // found here.
    if (!w || raster_operation != SRCCOPY) return false;
    draw(destination, *w, w->on_screen);
    return true;
}

int FakeWindowSystem::get_di_bits(DcHandle, GdiHandle bitmap, unsigned start, unsigned lines, void* bits,
                                  const BitmapInfoHeader& header, unsigned) {
    calls.push_back("GetDIBits");
    // Kept even when the call fails below, so a test can check the layout that was asked for.
    last_header = header;
    auto it = bitmaps_.find(bitmap);
    if (it == bitmaps_.end() || start != 0) return 0;
    const Bitmap& b = it->second;
    // Asking for 20 lines of a bitmap 10 high copies and returns 10. The caller's buffer must hold
    // that many rows of width times 4 bytes.
    unsigned copied = std::min(lines, static_cast<unsigned>(b.height));
    std::memcpy(bits, b.pixels.data(),
                static_cast<std::size_t>(copied) * static_cast<std::size_t>(b.width) * 4);
    return static_cast<int>(copied);
}

bool FakeWindowSystem::delete_object(GdiHandle object) {
    calls.push_back("DeleteObject");
    // The stock bitmap and a bitmap already deleted are not in the map, so deleting them fails and
    // leaves `released` alone.
    if (bitmaps_.erase(object) == 0) return false;
    ++released;
    return true;
}

bool FakeWindowSystem::delete_dc(DcHandle dc) {
    calls.push_back("DeleteDC");
    // Finds memory contexts only; one from get_dc has to go back through release_dc.
    if (memory_dcs_.erase(dc) == 0) return false;
    ++released;
    return true;
}

int FakeWindowSystem::release_dc(WindowHandle, DcHandle dc) {
    calls.push_back("ReleaseDC");
    // Matched by the context alone, whichever window is passed.
    if (window_dcs_.erase(dc) == 0) return 0;
    ++released;
    return 1;
}

}  // namespace vardant::platform
