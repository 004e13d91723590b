#include "client/ui/theme.h"

#include "client/core/app_paths.h"

namespace vardant::ui::theme {

const char* damage_color(std::string_view type, const char* fallback) {
    for (const auto& entry : DAMAGE_COLORS) {
        if (entry.type == type) return entry.color;
    }
    return fallback;
}

std::filesystem::path assets_dir() { return AppPaths::get().package_dir / "assets"; }

QString get_stylesheet() { return {}; }

}  // namespace vardant::ui::theme
