#pragma once
// Geometry and colours of the profile and society cards, shared by both.
namespace vardant::overlay::community {

inline constexpr int PROFILE_WIDTH = 460;
inline constexpr int SOCIETY_WIDTH = 460;
inline constexpr int BODY_HEIGHT = 420;
inline constexpr int TAB_STRIP_W = 28;
inline constexpr int TAB_BTN_SIZE = 22;
inline constexpr int TITLE_HEIGHT = 24;

inline constexpr char BG_COLOR[] = "rgba(20, 20, 30, 180)";
inline constexpr char TITLE_BG[] = "rgba(30, 30, 45, 200)";
inline constexpr char TAB_BG[] = "rgba(25, 25, 40, 180)";
inline constexpr char TAB_ACTIVE_BG[] = "rgba(60, 60, 90, 180)";
inline constexpr char TAB_HOVER_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char TEXT_COLOR[] = "#e0e0e0";
inline constexpr char TEXT_DIM[] = "#999999";
inline constexpr char TEXT_BRIGHT[] = "#ffffff";
inline constexpr char ACCENT[] = "#00ccff";
inline constexpr char SECTION_COLOR[] = "#00ccff";
inline constexpr char BADGE_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char FOOTER_BG[] = "rgba(25, 25, 40, 160)";
inline constexpr char SUCCESS_COLOR[] = "#16a34a";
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
