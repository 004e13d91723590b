// Linux window managers draw their own shadows and decide the foreground
// themselves; there is no application identity to set. Nothing to do here.
#include "client/platform/desktop_shell.h"

namespace vardant::platform {

namespace {

class LinuxDesktopShell : public DesktopShell {
public:
    void set_app_user_model_id(const std::string&) override {}
    void extend_frame_shadow(NativeWindow) override {}
    void force_foreground(NativeWindow) override {}
    bool flash_window(NativeWindow) override { return false; }
};

}  // namespace

std::unique_ptr<DesktopShell> make_desktop_shell() { return std::make_unique<LinuxDesktopShell>(); }

}  // namespace vardant::platform
