/*
 * Appends one line per call to a list under a mutex and hands out copies of that list.
 */
#include "client/platform/fake/fake_desktop_shell.h"

namespace vardant::platform {

std::vector<std::string> FakeDesktopShell::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void FakeDesktopShell::record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

// The id becomes part of the line; the calls below drop their window handle, so their lines do not
// tell windows apart.
void FakeDesktopShell::set_app_user_model_id(const std::string& id) { record("set_app_user_model_id " + id); }
void FakeDesktopShell::extend_frame_shadow(NativeWindow) { record("extend_frame_shadow"); }
void FakeDesktopShell::force_foreground(NativeWindow) { record("force_foreground"); }

bool FakeDesktopShell::flash_window(NativeWindow) {
    record("flash_window");
    return false;
}

}  // namespace vardant::platform
