#include "client/platform/keyboard_hook.h"

#include <stdexcept>

namespace vardant::platform {
namespace {

// Outside Windows there is no global hook; hotkeys are skipped without a message.
class AbsentKeyboardHook : public KeyboardHook {
public:
    Availability availability() const override { return Availability::not_this_system; }
    void add_hotkey(const std::string&, std::function<void()>) override {
        throw std::runtime_error("no global keyboard hook on this system");
    }
    void remove_hotkey(const std::string&) override {
        throw std::runtime_error("no global keyboard hook on this system");
    }
};

}  // namespace

std::shared_ptr<KeyboardHook> system_keyboard_hook() { return std::make_shared<AbsentKeyboardHook>(); }

}  // namespace vardant::platform
