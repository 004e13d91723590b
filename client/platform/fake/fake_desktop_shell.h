#pragma once
// Records the desktop-shell calls instead of making them, as lines such as
// "extend_frame_shadow" or "force_foreground"; flash_window answers false.
#include <mutex>
#include <string>
#include <vector>

#include "client/platform/desktop_shell.h"

namespace vardant::platform {

class FakeDesktopShell final : public DesktopShell {
public:
    std::vector<std::string> calls() const;

    void set_app_user_model_id(const std::string& id) override;
    void extend_frame_shadow(NativeWindow window) override;
    void force_foreground(NativeWindow window) override;
    bool flash_window(NativeWindow window) override;

private:
    void record(std::string call);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace vardant::platform
