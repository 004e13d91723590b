#pragma once
// The program's one dark look: named colours, the font list, the frame sizes,
// the game's damage-type colours and the application-wide style sheet.
// Widgets that need more than the sheet gives build their own small sheets
// from these constants, so the whole program keeps one palette. Several names
// share a value on purpose: each names a role, and a role may change alone.
#include <array>
#include <filesystem>
#include <string_view>

#include <QString>

namespace vardant::ui::theme {

inline constexpr char PRIMARY[] = "#222222";
inline constexpr char SECONDARY[] = "#333333";
inline constexpr char MAIN_DARK[] = "#1a1a1a";
inline constexpr char HOVER[] = "#444444";
inline constexpr char DISABLED[] = "#555555";
inline constexpr char BORDER[] = "#555555";
inline constexpr char BORDER_HOVER[] = "#666666";
inline constexpr char TEXT[] = "#ffffff";
inline constexpr char TEXT_MUTED[] = "#aaaaaa";
inline constexpr char ACCENT[] = "#60b0ff";
inline constexpr char ACCENT_HOVER[] = "#4a9eff";
inline constexpr char ACCENT_LIGHT[] = "#253545";
inline constexpr char ERROR[] = "#ff6b6b";
inline constexpr char ERROR_BG[] = "#4a2020";
inline constexpr char SUCCESS[] = "#16a34a";
inline constexpr char SUCCESS_BG[] = "#1a3a2a";
inline constexpr char WARNING[] = "#fbbf24";
inline constexpr char WARNING_BG[] = "#3a3020";
inline constexpr char TABLE_HEADER[] = "#222222";
inline constexpr char TABLE_ROW[] = "#444444";
inline constexpr char TABLE_ROW_ALT[] = "#3a3a3a";
inline constexpr char TABLE_ROW_HOVER[] = "#333333";
inline constexpr char TITLE_BAR_CLOSE_HOVER[] = "#c42b1c";
inline constexpr char TIER1_BLUE_START[] = "#3a6d99";
inline constexpr char TIER1_BLUE_END[] = "#2d5577";

// A colour constant as an argument of a style-sheet template.
inline QLatin1String css(const char* colour) { return QLatin1String(colour); }

// A style-sheet font list: the first installed family wins.
inline constexpr char FONT_FAMILY[] = "'Segoe UI', 'Gill Sans', 'Gill Sans MT', Calibri, sans-serif";
inline constexpr int FONT_SIZE = 13;  // pixels

// Where a table cell's text starts, in pixels from the cell's left edge (the
// style's item text margin); header sections indent their text as much.
inline constexpr int HEADER_TEXT_INDENT = 3;

// Frame sizes in pixels.
inline constexpr int SIDEBAR_WIDTH = 48;
inline constexpr int SIDEBAR_INDICATOR_WIDTH = 3;
inline constexpr int TITLE_BAR_HEIGHT = 32;
inline constexpr int STATUS_BAR_HEIGHT = 22;

struct DamageColor {
    std::string_view type;
    const char* color;
};

// The game's nine damage types, in the game's order.
inline constexpr std::array<DamageColor, 9> DAMAGE_COLORS{{
    {"Impact", "#94a3b8"},
    {"Cut", "#e06060"},
    {"Stab", "#d48840"},
    {"Penetration", "#c8a830"},
    {"Shrapnel", "#88a040"},
    {"Burn", "#e07028"},
    {"Cold", "#38a8d8"},
    {"Acid", "#48b868"},
    {"Electric", "#9878c8"},
}};

// The colour of a damage type (exact name), or `fallback` for any other type.
const char* damage_color(std::string_view type, const char* fallback);

// The style-sheet declarations of a notification's source tag ("Global",
// "Trade", ...): the label in the source's colour (#rrggbb) on a faint fill and
// frame of it, so that it reads as a tag and not as the first word of the title
// beside it, which often repeats the source ("Global: Jane Doe").
QString source_tag_declarations(const QString& colour);
// The room the tag's frame and inner spacing add to the width of its text.
inline constexpr int SOURCE_TAG_EXTRA_WIDTH = 10;

// A page gives its title label this object name; the sheet renders it as a title.
inline constexpr char PAGE_HEADER_OBJECT_NAME[] = "pageHeader";

// The folder "assets" beside the executable (AppPaths::package_dir): the
// logo and the spin-box arrows. Read anew on each call, so ScopedAppPaths in
// tests takes effect.
std::filesystem::path assets_dir();
// A file of that folder as an absolute path written with "/" on every system.
QString asset_path(std::string_view file);

// The application-wide sheet, built afresh on each call. Asset files are named
// by absolute path with "/" separators on every system; a missing arrow file
// leaves that arrow blank.
QString get_stylesheet();

}  // namespace vardant::ui::theme
