#pragma once
// The Win32-shaped seam: the windowing calls that the Windows steps of the
// window services (the game window's lookup and foreground test, the window
// capture) run against, one method per system call they make. Titles are
// UTF-8 and their lengths count the system's text units.
//
// Private to platform/windows and its fake: the rest of the program sees the
// task-level services (GameWindowFinder, WindowCapture). The pass-through to
// user32 and gdi32 is not written, as there is no Windows build here to run it
// on; the tests drive the steps through FakeWindowSystem.
#include <cstdint>
#include <string>
#include <vector>

namespace vardant::platform {

using WindowHandle = std::uintptr_t;  // 0: none
using DcHandle = std::uintptr_t;      // device context; 0: none
using GdiHandle = std::uintptr_t;     // bitmap or other selectable object; 0: none

struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct WinPoint {
    int x = 0;
    int y = 0;
};

// The fields of BITMAPINFOHEADER that a capture sets.
struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: rows from the top down
    std::uint16_t planes = 1;
    std::uint16_t bit_count = 32;
    std::uint32_t compression = 0;  // BI_RGB
};

inline constexpr unsigned PW_RENDERFULLCONTENT = 2;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr unsigned DIB_RGB_COLORS = 0;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Top-level windows, top of the z-order first (EnumWindows).
    virtual std::vector<WindowHandle> enum_windows() = 0;
    virtual bool is_window_visible(WindowHandle window) = 0;
    virtual int get_window_text_length(WindowHandle window) = 0;
    // At most buffer_size - 1 units of the title (GetWindowTextW).
    virtual std::string get_window_text(WindowHandle window, int buffer_size) = 0;
    // False when the call failed; `rect` is then left as it was.
    virtual bool get_client_rect(WindowHandle window, WinRect& rect) = 0;
    virtual bool client_to_screen(WindowHandle window, WinPoint& point) = 0;
    virtual WindowHandle get_foreground_window() = 0;

    // The z-order walk of the overlays' visibility test.
    virtual WindowHandle get_top_window() = 0;
    // GW_HWNDNEXT (2): the window below; 0 at the bottom.
    virtual WindowHandle get_window(WindowHandle window, unsigned command) = 0;
    virtual bool is_iconic(WindowHandle window) = 0;
    // Answers the thread id; `process_id` receives the process id.
    virtual std::uint32_t get_window_thread_process_id(WindowHandle window, std::uint32_t& process_id) = 0;
    virtual std::uint32_t get_current_process_id() = 0;
    virtual std::uint32_t get_current_thread_id() = 0;
    // False when the attribute could not be read; `value` is then left as it was.
    virtual bool dwm_get_window_attribute(WindowHandle window, unsigned attribute, std::uint32_t& value) = 0;
    virtual std::int32_t get_window_long(WindowHandle window, int index) = 0;
    virtual bool set_window_long(WindowHandle window, int index, std::int32_t value) = 0;
    // At most buffer_size - 1 units of the class name (GetClassNameW).
    virtual std::string get_class_name(WindowHandle window, int buffer_size) = 0;
    // The whole window's rectangle in screen coordinates, right and bottom exclusive.
    virtual bool get_window_rect(WindowHandle window, WinRect& rect) = 0;
    virtual bool set_foreground_window(WindowHandle window) = 0;
    virtual bool attach_thread_input(std::uint32_t from_thread, std::uint32_t to_thread, bool attach) = 0;

    virtual DcHandle get_dc(WindowHandle window) = 0;
    virtual DcHandle create_compatible_dc(DcHandle dc) = 0;
    virtual GdiHandle create_compatible_bitmap(DcHandle dc, int width, int height) = 0;
    // Answers the object that was selected before.
    virtual GdiHandle select_object(DcHandle dc, GdiHandle object) = 0;
    virtual bool print_window(WindowHandle window, DcHandle dc, unsigned flags) = 0;
    virtual bool bit_blt(DcHandle destination, int x, int y, int width, int height, DcHandle source,
                         int source_x, int source_y, std::uint32_t raster_operation) = 0;
    // Copies `lines` scan lines of the bitmap into `bits`; answers the lines copied.
    virtual int get_di_bits(DcHandle dc, GdiHandle bitmap, unsigned start, unsigned lines, void* bits,
                            const BitmapInfoHeader& header, unsigned usage) = 0;
    virtual bool delete_object(GdiHandle object) = 0;
    virtual bool delete_dc(DcHandle dc) = 0;
    virtual int release_dc(WindowHandle window, DcHandle dc) = 0;
};

// A window's title: empty for handle 0 or a length of 0 or less, else read
// into a buffer of length + 1.
std::string window_title(WindowSystem& windows, WindowHandle window);

}  // namespace vardant::platform
