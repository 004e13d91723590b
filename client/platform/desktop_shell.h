#pragma once
// The desktop-shell calls a frameless main window needs that only some systems
// have: the application identity, the frame shadow, taking the foreground and
// flashing the task-bar entry. On systems without them each call does nothing.
// Windows are passed as their native handle (a WId), so this layer stays free
// of Qt. GUI thread only.
#include <memory>
#include <string>

#include "client/platform/native_window.h"

namespace vardant::platform {

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    virtual void set_app_user_model_id(const std::string& id) = 0;
    // Gives a frameless window the system's drop shadow; failures are ignored.
    virtual void extend_frame_shadow(NativeWindow window) = 0;
    // Makes the window the foreground window, beyond what raising it does.
    virtual void force_foreground(NativeWindow window) = 0;
    // False when the system has no such flash; the caller then alerts its own way.
    virtual bool flash_window(NativeWindow window) = 0;
};

// The running system's shell.
std::unique_ptr<DesktopShell> make_desktop_shell();

}  // namespace vardant::platform
