/*
 * Supplies the widgets, the placement and the one style sheet from which card grids are built. The
 * make_ functions give their widgets object names and, for badges, a property; card_grid_style
 * writes the rules that match them, so both sides must use the same constants and badge_key.
 * BADGE_STYLES is the one source of badge colours, read by the lookup and by the sheet. A grid is
 * emptied with clear_grid and then filled through a CardGridFiller, which keeps the layout
 * disabled until it is destroyed.
 */
#include "client/ui/pages/skills/skills_grid.h"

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
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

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

// Both strings must match a row exactly. For example, "loot" with "low" gives a transparent
// background with WARNING text and border, while "loot" with "ineffective" has no row and gets the
// grey fallback.
BadgeStyle badge_colors(std::string_view badge_type, std::string_view level) {
    for (const auto& row : BADGE_STYLES) {
        if (row.badge_type == badge_type && row.level == level) return row.style;
    }
    return BadgeStyle{"#666", "#fff", nullptr};
}

QString badge_style(std::string_view badge_type, std::string_view level) {
    BadgeStyle colors = badge_colors(badge_type, level);
    QString border = colors.border ? QStringLiteral("border: 1px solid %1;").arg(QLatin1String(colors.border))
                                   : QStringLiteral("border: none;");
    return QStringLiteral(
               "background-color: %1; color: %2; font-size: 9px; font-weight: 600; padding: 1px 4px; "
               "border-radius: 3px; %3")
        .arg(QLatin1String(colors.background), QLatin1String(colors.text), border);
}

namespace {

// Names both the badge label's object and its dynamic property, which is why the sheet's selector
// can use one argument for the two.
constexpr char kBadge[] = "badge";
constexpr char kBar[] = "cardBar";
constexpr char kHeader[] = "categoryHeader";
constexpr char kNotice[] = "gridNotice";

// Joins the pair as in "hp-high". The label's property and the sheet's selector both come from
// here, so a change of format reaches both. The sizes are passed because a string_view need not
// end in a null.
QString badge_key(std::string_view badge_type, std::string_view level) {
    return QString::fromUtf8(badge_type.data(), static_cast<int>(badge_type.size())) + QLatin1Char('-') +
           QString::fromUtf8(level.data(), static_cast<int>(level.size()));
}

}  // namespace

QLabel* make_badge_label(const skills::Badge& badge, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(kBadge);
    // Set while the label is new: Qt does not restyle a widget by itself when a property used in a
    // selector changes later.
    label->setProperty(kBadge, badge_key(badge.badge_type, badge.level));
    show_plain(label, qs(badge.label));
    return label;
}

QLabel* make_card_label(const QString& text, const char* object_name) {
    auto* label = new QLabel;
    label->setObjectName(object_name);
    show_plain(label, text);
    return label;
}

// Takes the first item until none is left. Deleting a layout item does not delete its widget, so
// the two are deleted separately; without a `keep` function no widget is spared.
void clear_grid(QGridLayout* grid, const std::function<bool(QWidget*)>& keep) {
    while (QLayoutItem* item = grid->takeAt(0)) {
        QWidget* widget = item->widget();
        if (widget && !(keep && keep(widget))) delete widget;
        delete item;
    }
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

QLabel* make_grid_notice(const QString& text) {
    QLabel* label = make_card_label(text, kNotice);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* make_category_header(const std::optional<std::string>& category) {
    return make_card_label(qs(skills::category_heading(category)), kHeader);
}

CardGridFiller::CardGridFiller(QGridLayout* grid, int columns, bool with_headers)
    : grid_(grid), columns_(columns), with_headers_(with_headers) {
    grid_->setEnabled(false);
}

// The grid stays disabled for the filler's whole life, so the filler must be destroyed before the
// cards can be laid out.
CardGridFiller::~CardGridFiller() { grid_->setEnabled(true); }

// With 3 columns and cards of categories A, A, B: header A takes row 0, its cards (1,0) and (1,1),
// header B row 2 and its card (3,0). Cards must arrive grouped, since a category that comes back
// later gets a second header.
void CardGridFiller::add(const std::optional<std::string>& category, QWidget* card) {
    // category_ starts empty, so without first_ a first card that has no category would compare
    // equal and get no header.
    if (with_headers_ && (first_ || category != category_)) {
        if (column_ > 0) {
            ++row_;
            column_ = 0;
        }
        QLabel* header = make_category_header(category);
        grid_->addWidget(header, row_++, 0, 1, columns_);
        header->show();
        category_ = category;
    }
    first_ = false;
    grid_->addWidget(card, row_, column_, Qt::AlignTop);
    card->show();
    // A full row moves on at once and leaves column_ at 0, so a header that follows it skips no
    // row.
    if (++column_ >= columns_) {
        column_ = 0;
        ++row_;
    }
}

QProgressBar* make_card_bar(int value) {
    auto* bar = new QProgressBar;
    // Set before the value: QProgressBar ignores a value outside its range, and the default range
    // ends at 100.
    bar->setRange(0, 1000);
    bar->setValue(value);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setObjectName(kBar);
    return bar;
}

QString card_grid_style() {
    const QLatin1String muted(theme::TEXT_MUTED);
    QString sheet;
    for (const char* card : {SKILL_CARD, PROFESSION_CARD}) {
        sheet += QStringLiteral(
                     "#%1 { background-color: %2; border: 1px solid %3; border-radius: 8px; }\n"
                     "#%1:hover { border: 1px solid %4; }\n")
                     .arg(QLatin1String(card), QLatin1String(theme::SECONDARY), QLatin1String(theme::BORDER),
                          QLatin1String(theme::BORDER_HOVER));
    }
    sheet +=
        QStringLiteral("QLabel#%1 { font-weight: bold; font-size: 11px; }\n").arg(QLatin1String(CARD_TITLE));
    sheet +=
        QStringLiteral("QLabel#%1 { font-size: 10px; color: %2; }\n").arg(QLatin1String(CARD_MUTED), muted);
    sheet += QStringLiteral("QLabel#%1 { font-size: 9px; color: %2; }\n")
                 .arg(QLatin1String(CARD_WEIGHT), QLatin1String(theme::ACCENT));
    sheet += QStringLiteral("QLabel#%1 { font-size: 10px; }\n").arg(QLatin1String(CARD_VALUE));
    sheet += QStringLiteral("QProgressBar#%1 { min-height: 6px; max-height: 6px; border-radius: 3px; }\n")
                 .arg(QLatin1String(kBar));
    sheet += QStringLiteral("QLabel#%1 { font-size: 13px; color: %2; }\n").arg(QLatin1String(kNotice), muted);
    sheet += QStringLiteral(
                 "QLabel#%1 { font-weight: bold; font-size: 13px; color: %2; border-bottom: 1px solid %3; "
                 "margin-top: 6px; margin-bottom: 2px; }\n")
                 .arg(QLatin1String(kHeader), muted, QLatin1String(theme::BORDER));
    // This rule matches badges by object name alone; the rules below add a property test, are
    // therefore more specific, and win for the pairs in the table.
    sheet += QStringLiteral("QLabel#%1 { %2 }\n").arg(QLatin1String(kBadge), badge_style("", ""));
    for (const auto& row : BADGE_STYLES) {
        // The first argument fills two places, giving selectors such as
        // QLabel#badge[badge="hp-high"].
        sheet += QStringLiteral("QLabel#%1[%1=\"%2\"] { %3 }\n")
                     .arg(QLatin1String(kBadge), badge_key(row.badge_type, row.level),
                          badge_style(row.badge_type, row.level));
    }
    return sheet;
}

QString two_decimals(double value) { return QString::fromStdString(format_fixed(value, 2)); }

}  // namespace vardant::ui
