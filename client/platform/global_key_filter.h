#pragma once
// Low-level key catching: a filter that decides for each key event,
// synchronously on the catcher's own thread, whether the event reaches the
// focused window. Unlike KeyboardHook, which reports presses after the fact,
// a swallowed key never arrives anywhere.
//
// The filter sees keys of the whole desktop: it must return at once for keys
// it does not want, and nobody logs what it sees.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::platform {

struct KeyEvent {
    // A static text ("f"), so no event allocates.
    std::string_view name;
    std::uint32_t scan_code = 0;
    bool down = false;
    bool ctrl_held = false;
};

enum class KeyVerdict { pass, swallow };

using KeyFilterFn = std::function<KeyVerdict(const KeyEvent&)>;

class GlobalKeyFilter {
public:
    virtual ~GlobalKeyFilter() = default;
    // `ctrl_keys` are the keys wanted together with Ctrl: a system that must grab
    // keys grabs exactly these; one with a low-level hook hands every event to
    // `filter`. Throws std::runtime_error with the reason.
    virtual void install(std::vector<std::string> ctrl_keys, KeyFilterFn filter) = 0;
    // Returns once `filter` is no longer called; failures are ignored.
    virtual void remove() noexcept = 0;
};

}  // namespace vardant::platform
