#pragma once
// What the Skills page's two card grids share: the badge look, the category
// header, the centred notices and the emptying of a grid. GUI thread only.
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QGridLayout;
class QLabel;
class QProgressBar;
class QWidget;

namespace vardant::skills {
struct Badge;
}  // namespace vardant::skills

namespace vardant::ui {

struct BadgeStyle {
    const char* background;
    const char* text;
    const char* border;  // null: no border
};

// BADGE_STYLES: the colours of a badge type and level; "#666"/"#fff" without border for any other pair.
BadgeStyle badge_colors(std::string_view badge_type, std::string_view level);
// The badge label's style sheet.
QString badge_style(std::string_view badge_type, std::string_view level);
QLabel* make_badge_label(const skills::Badge& badge, QWidget* parent = nullptr);

// Removes every item of the grid and aligns it to the top left. The widgets
// are deleted, but for those `keep` takes (it then owns them).
void clear_grid(QGridLayout* grid, const std::function<bool(QWidget*)>& keep = {});
// A centred notice across the grid ("Loading...", "No skills to display. ...").
QLabel* make_grid_notice(const QString& text);
// A category header spanning the grid's columns.
QLabel* make_category_header(const std::optional<std::string>& category);

// Places cards row by row, with a category header before each new category
// when `with_headers` (a partly filled row is closed first). While it lives
// the grid lays nothing out, and each widget it adds shows at once: shown
// later one at a time, as a layout shows what it is given, each had the
// whole grid laid out again.
class CardGridFiller {
public:
    CardGridFiller(QGridLayout* grid, int columns, bool with_headers);
    ~CardGridFiller();
    CardGridFiller(const CardGridFiller&) = delete;
    CardGridFiller& operator=(const CardGridFiller&) = delete;
    void add(const std::optional<std::string>& category, QWidget* card);

private:
    QGridLayout* grid_;
    int columns_;
    bool with_headers_;
    int row_ = 0;
    int column_ = 0;
    bool first_ = true;
    std::optional<std::string> category_;
};

// A card's bar: 0..1000, no text, 6 px high (the program's sheet asks 18 px of every bar).
QProgressBar* make_card_bar(int value);

// The object names that the grids' one style sheet styles. A sheet of its
// own per card and label would cost more than the rest of a grid rebuild.
inline constexpr char SKILL_CARD[] = "skillCard";
inline constexpr char PROFESSION_CARD[] = "professionCard";
inline constexpr char CARD_TITLE[] = "cardTitle";    // bold, 11 px
inline constexpr char CARD_MUTED[] = "cardMuted";    // 10 px, TEXT_MUTED
inline constexpr char CARD_WEIGHT[] = "cardWeight";  // 9 px, ACCENT
inline constexpr char CARD_VALUE[] = "cardValue";    // 10 px

// A plain-text label of the card style `object_name`.
QLabel* make_card_label(const QString& text, const char* object_name);
// The sheet of a grid's holder widget: the cards (SECONDARY, BORDER, BORDER_HOVER
// under the mouse, radius 8), their labels and bars, the badges of
// BADGE_STYLES, the category headers and the notices.
QString card_grid_style();

// A number with two decimals, locale-free.
QString two_decimals(double value);

}  // namespace vardant::ui
