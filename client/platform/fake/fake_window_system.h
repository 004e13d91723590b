#pragma once
// A scripted WindowSystem for tests: windows in z-order with titles,
// visibility, client rectangles and pixels, a foreground window, failures at
// chosen steps, and a journal of every call so tests can check that each
// created object is released, in order.
#include "client/platform/windows/window_system.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardant::platform {

struct FakeWindow {
    WindowHandle handle = 0;
    bool visible = true;
    std::string title;
    WinRect client;       // as GetClientRect reports it
    WinPoint origin;      // screen position of the client area's top-left pixel
    bool closed = false;  // a closed window's calls fail
    // Four bytes per pixel (blue, green, red, fourth), client size. `content`
    // is what the window draws itself, `on_screen` what the screen shows
    // there, overlays included.
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> on_screen;
    // Facts of the overlays' visibility test.
    bool iconic = false;
    std::uint32_t cloaked = 0;
    std::int32_t ex_style = 0;
    std::string class_name;
    WinRect window_rect;  // right and bottom exclusive
    std::uint32_t process_id = 0;
    std::uint32_t thread_id = 0;
};

class FakeWindowSystem final : public WindowSystem {
public:
    std::vector<FakeWindow> windows;  // top of the z-order first
    WindowHandle foreground = 0;
    bool print_fails = false;
    bool no_dc = false;

    // Every call by its system name ("GetDC", "SelectObject", ...), in order.
    std::vector<std::string> calls;
    int created = 0;   // device contexts and bitmaps handed out
    int released = 0;  // device contexts and bitmaps given back
    std::optional<BitmapInfoHeader> last_header;
    std::uint32_t current_process_id = 1;
    std::uint32_t current_thread_id = 1;
    // The next call of this name throws std::runtime_error.
    std::string throw_on;
    // Calls of these names answer failure.
    std::set<std::string> refuse;

    std::vector<WindowHandle> enum_windows() override;
    bool is_window_visible(WindowHandle window) override;
    int get_window_text_length(WindowHandle window) override;
    std::string get_window_text(WindowHandle window, int buffer_size) override;
    bool get_client_rect(WindowHandle window, WinRect& rect) override;
    bool client_to_screen(WindowHandle window, WinPoint& point) override;
    WindowHandle get_foreground_window() override;

    WindowHandle get_top_window() override;
    WindowHandle get_window(WindowHandle window, unsigned command) override;
    bool is_iconic(WindowHandle window) override;
    std::uint32_t get_window_thread_process_id(WindowHandle window, std::uint32_t& process_id) override;
    std::uint32_t get_current_process_id() override;
    std::uint32_t get_current_thread_id() override;
    bool dwm_get_window_attribute(WindowHandle window, unsigned attribute, std::uint32_t& value) override;
    std::int32_t get_window_long(WindowHandle window, int index) override;
    bool set_window_long(WindowHandle window, int index, std::int32_t value) override;
    std::string get_class_name(WindowHandle window, int buffer_size) override;
    bool get_window_rect(WindowHandle window, WinRect& rect) override;
    bool set_foreground_window(WindowHandle window) override;
    bool attach_thread_input(std::uint32_t from_thread, std::uint32_t to_thread, bool attach) override;

    DcHandle get_dc(WindowHandle window) override;
    DcHandle create_compatible_dc(DcHandle dc) override;
    GdiHandle create_compatible_bitmap(DcHandle dc, int width, int height) override;
    GdiHandle select_object(DcHandle dc, GdiHandle object) override;
    bool print_window(WindowHandle window, DcHandle dc, unsigned flags) override;
    bool bit_blt(DcHandle destination, int x, int y, int width, int height, DcHandle source, int source_x,
                 int source_y, std::uint32_t raster_operation) override;
    int get_di_bits(DcHandle dc, GdiHandle bitmap, unsigned start, unsigned lines, void* bits,
                    const BitmapInfoHeader& header, unsigned usage) override;
    bool delete_object(GdiHandle object) override;
    bool delete_dc(DcHandle dc) override;
    int release_dc(WindowHandle window, DcHandle dc) override;

private:
    struct Bitmap {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };
    FakeWindow* find(WindowHandle window);
    // Journals the call, throws when it is throw_on; false when it is refused.
    bool step(const char* name);
    FakeWindow* window_of_dc(DcHandle dc);
    Bitmap* selected_bitmap(DcHandle memory_dc);
    void draw(DcHandle memory_dc, const FakeWindow& window, const std::vector<std::uint8_t>& pixels);

    std::uintptr_t next_handle_ = 100;
    std::map<DcHandle, WindowHandle> window_dcs_;
    std::map<DcHandle, GdiHandle> memory_dcs_;  // with the object selected into each
    std::map<GdiHandle, Bitmap> bitmaps_;
};

}  // namespace vardant::platform
