/*
 * Builds the parts the skill card grids are made of: badge labels, notices, category headings,
 * progress bars and style sheets, and the filler that places cards row by row. Badge colours come
 * from a fixed table through badge_colors(), which badge_style() turns into a style sheet for
 * make_badge_label(). The widgets are created without a parent unless one is passed, so the caller
 * has to place them in a layout or delete them.
 */
#include "client/ui/pages/skills_grid.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QProgressBar>
#include <QWidget>

#include <array>

#include "client/core/numbers.h"
#include "client/skills/skill_calculations.h"
#include "client/skills/skill_listing.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

// The views and colour pointers refer to literals and theme constants, so a row can be copied
// freely. A null border means that none is drawn.
struct BadgeStyleRow {
    std::string_view badge_type;
    std::string_view level;
    BadgeStyle style;
};

// BADGE_STYLES.
constexpr std::array<BadgeStyleRow, 10> BADGE_STYLES = {{
    {"hp", "high", {theme::SUCCESS, "#ffffff", nullptr}},
    {"hp", "medium", {theme::SUCCESS, "#ffffff", nullptr}},
    {"hp", "low", {theme::SUCCESS_BG, theme::SUCCESS, theme::SUCCESS}},
    {"hp", "ineffective", {theme::SUCCESS_BG, theme::SUCCESS, theme::SUCCESS}},
    {"loot", "high", {theme::WARNING, "#000000", nullptr}},
    {"loot", "medium", {theme::WARNING_BG, theme::WARNING, theme::WARNING}},
    {"loot", "low", {"transparent", theme::WARNING, theme::WARNING}},
    {"defense", "high", {theme::ACCENT, "#ffffff", nullptr}},
    {"defense", "medium", {theme::ACCENT_LIGHT, theme::ACCENT, theme::ACCENT}},
    {"defense", "low", {"transparent", theme::ACCENT, theme::ACCENT}},
}};

}  // namespace

// Both type and level must match exactly. A pair not in the table, such as "defense" with
// "ineffective", gets white on grey without a border.
BadgeStyle badge_colors(std::string_view badge_type, std::string_view level) {
    for (const auto& row : BADGE_STYLES) {
        if (row.badge_type == badge_type && row.level == level) return row.style;
    }
    return BadgeStyle{"#666", "#fff", nullptr};
}

// A null border is written out as "border: none;". For "loot" and "low" the result is a
// transparent background with text and a 1px border in the warning colour.
QString badge_style(std::string_view badge_type, std::string_view level) {
    BadgeStyle colors = badge_colors(badge_type, level);
    QString border = colors.border ? QStringLiteral("border: 1px solid %1;").arg(QLatin1String(colors.border))
                                   : QStringLiteral("border: none;");
    return QStringLiteral(
               "background-color: %1; color: %2; font-size: 9px; font-weight: 600; padding: 1px 4px; "
               "border-radius: 3px; %3")
        .arg(QLatin1String(colors.background), QLatin1String(colors.text), border);
}

QLabel* make_badge_label(const skills::Badge& badge, QWidget* parent) {
    auto* label = new QLabel(parent);
    show_plain(label, from_utf8(badge.label));
    label->setStyleSheet(badge_style(badge.badge_type, badge.level));
    return label;
}

void clear_grid(QGridLayout* grid) {
    // Taking item 0 again and again empties the layout without index arithmetic, since the rest
    // move up. The layout item does not own its widget, so both are deleted, and at once: pointers
    // to these cards kept elsewhere dangle afterwards.
    while (QLayoutItem* item = grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) delete widget;
        delete item;
    }
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QLabel* make_grid_notice(const QString& text) {
    auto* label = new QLabel;
    show_plain(label, text);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("font-size: 13px; color: %1;").arg(QLatin1String(theme::TEXT_MUTED)));
    return label;
}

QLabel* make_category_header(const std::optional<std::string>& category) {
    auto* label = new QLabel;
    show_plain(label, from_utf8(skills::category_heading(category)));
    label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 13px; color: %1; border-bottom: 1px solid %2; "
                                        "margin-top: 6px; margin-bottom: 2px;")
                             .arg(QLatin1String(theme::TEXT_MUTED), QLatin1String(theme::BORDER)));
    return label;
}

// Cards must arrive grouped by category, as a heading is placed at each change. With 3 columns,
// starting at row 0, and cards of categories A, A, B: heading A takes row 0, its cards (1,0) and
// (1,1), heading B row 2 and its card (3,0).
void CardGridFiller::add(const std::optional<std::string>& category, QWidget* card) {
    // first_ forces a heading above the first card even if its category equals the initial
    // category_, as can happen with an empty one.
    if (with_headers_ && (first_ || category != category_)) {
        // Leaves a partly filled row. After a full row column_ is already 0 and row_ has moved on,
        // so no blank row appears before the heading.
        if (column_ > 0) {
            ++row_;
            column_ = 0;
        }
        grid_->addWidget(make_category_header(category), row_++, 0, 1, columns_);
        category_ = category;
    }
    first_ = false;
    grid_->addWidget(card, row_, column_, Qt::AlignTop);
    if (++column_ >= columns_) {
        column_ = 0;
        ++row_;
    }
}

QProgressBar* make_card_bar(int value) {
    auto* bar = new QProgressBar;
    // The value is in thousandths, so 375 fills 37.5% of the bar. QProgressBar ignores a value
    // outside the range.
    bar->setRange(0, 1000);
    bar->setValue(value);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { min-height: 6px; max-height: 6px; border-radius: 3px; }"));
    return bar;
}

// The selector goes by object name, so the rule takes effect only on a widget whose objectName
// equals object_name. Child widgets with other names keep their own look.
QString card_style(const char* object_name) {
    return QStringLiteral("#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }"
                          "#%1:hover { border: 1px solid %4; }")
        .arg(QLatin1String(object_name), QLatin1String(theme::SECONDARY), QLatin1String(theme::BORDER),
             QLatin1String(theme::BORDER_HOVER));
}

QString two_decimals(double value) { return QString::fromStdString(format_fixed(value, 2)); }

// The length is passed along, so text with a null byte in it is not cut short there.
QString from_utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace vardant::ui
