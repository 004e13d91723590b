#pragma once
// The wiki's delays, in one place so that tests run them in milliseconds.
#include <chrono>

namespace vardant::ui {

struct WikiTiming {
    std::chrono::milliseconds warmup_interval{std::chrono::seconds(900)};
    std::chrono::milliseconds copy_link_restore{1500};
    std::chrono::milliseconds waypoint_restore{2000};
    std::chrono::milliseconds copy_icon_restore{1500};
    std::chrono::milliseconds picture_timeout{std::chrono::seconds(10)};
    // From a calculator's last markup change to its save.
    std::chrono::milliseconds save_debounce{500};
};

}  // namespace vardant::ui
