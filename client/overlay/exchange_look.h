#pragma once
// The exchange windows' translucent look: palette, button and input styles,
// and the small state and side badges. The overlay, its views and the order
// and quick-trade dialogs take their colours from here.
#include <QString>

#include <array>
#include <string_view>
#include <utility>

class QLabel;
class QPushButton;
class QWidget;

namespace vardant::overlay {

namespace exchange_look {
inline constexpr const char* TITLE_BG = "rgba(30, 30, 45, 200)";
inline constexpr const char* TAB_BG = "rgba(25, 25, 40, 180)";
inline constexpr const char* TAB_ACTIVE_BG = "rgba(60, 60, 90, 200)";
inline constexpr const char* TAB_HOVER_BG = "rgba(50, 50, 70, 180)";
inline constexpr const char* CONTENT_BG = "rgba(30, 30, 45, 160)";
inline constexpr const char* TEXT_COLOR = "#e0e0e0";
inline constexpr const char* TEXT_DIM = "#999999";
inline constexpr const char* ACCENT = "#00ccff";
inline constexpr const char* ROW_HOVER = "rgba(50, 50, 80, 120)";
}  // namespace exchange_look

// Close and details buttons of a title bar.
extern const QString TITLE_BTN_STYLE;

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> STATUS_LABELS = {{
    {"active", "Active"},
    {"stale", "Stale"},
    {"expired", "Expired"},
    {"terminated", "Terminated"},
    {"closed", "Closed"},
}};

QPushButton* _make_btn(const QString& text, bool accent = false, bool small = false,
                       QWidget* parent = nullptr);
QString _make_input_style();
QString _make_tree_style();
QLabel* status_badge(std::string_view state, QWidget* parent = nullptr);
QLabel* side_badge(std::string_view side, QWidget* parent = nullptr);

}  // namespace vardant::overlay
