#pragma once
// Geometry and colours of the profile and society cards, shared by both; the
// rest are the overlay palette's.
#include "client/overlay/overlay_palette.h"

namespace vardant::overlay::community {

inline constexpr int PROFILE_WIDTH = 460;
inline constexpr int SOCIETY_WIDTH = 460;
inline constexpr int BODY_HEIGHT = 420;

inline constexpr char ERROR_COLOR[] = "#ef4444";
inline constexpr char SEPARATOR_COLOR[] = "rgba(100, 100, 120, 80)";
inline constexpr char EMPTY_AVATAR[] = "rgba(40, 40, 60, 180)";
inline constexpr char STALE_COLOR[] = "#f59e0b";
inline constexpr char ORDER_SIDE_SELECTED[] = "#0077aa";
inline constexpr char CROWN_COLOR[] = "#fbbf24";

// Editors of the settings tabs.
inline constexpr char EDITOR_STYLE[] =
    "color: #e0e0e0; font-size: 12px; background: rgba(40, 40, 55, 200);"
    " border: 1px solid rgba(100, 100, 120, 150); border-radius: 3px;";

// The largest picture file the settings tab uploads (3 MiB).
inline constexpr long long MAX_IMAGE_SIZE = 3145728;
// Pictures fetched for the cards larger than this are dropped.
inline constexpr long long MAX_PICTURE_FETCH = 4 * 1024 * 1024;

// Discord's invite host: an invite is "https://" + host + "/" + code.
inline constexpr char INVITE_HOST[] = "discord.gg";

}  // namespace vardant::overlay::community
