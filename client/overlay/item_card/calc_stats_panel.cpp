/*
 * Shows a fixed set of figures and a variable list of effects in one frameless window. The
 * constructor builds a label row for each entry of a static table and files the value label under
 * the row's text. An update turns the stats into a map with those same texts as keys and writes
 * each entry into its label. Effect rows are instead deleted and built anew. Both paths end by
 * measuring the content again, since the window's height follows it up to a limit set by the
 * owner.
 */
#include "client/overlay/item_card/calc_stats_panel.h"

#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/core/config.h"
#include "client/core/numbers.h"
#include "client/overlay/item_card/calc_palette.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::item_card {

namespace {

// One line of the figure table. A heading opens a section above its row, so a section runs until
// the next row that has one.
struct FigureRow {
    const char* heading;  // non-null on the first row of a section
    const char* label;
};

// Table order is display order. The label is also the key that links a row to its text:
// stats_panel_values must use the same spelling, because update_stats looks its keys up with at(),
// which throws for a label that has no row here.
constexpr FigureRow FIGURE_ROWS[] = {
    {"Offensive", "Total Damage"},
    {nullptr, "Effective Dmg"},
    {nullptr, "DPS"},
    {nullptr, "DPP"},
    {nullptr, "Crit Chance"},
    {nullptr, "Crit Damage"},
    {nullptr, "Range"},
    {nullptr, "Reload"},
    {"Economy", "Efficiency"},
    {nullptr, "Decay"},
    {nullptr, "Ammo Burn"},
    {nullptr, "Cost / use"},
    {nullptr, "Total Uses"},
};

// The unit is appended as it stands, so a space before it belongs to the argument: " HP" gives
// "12.50 HP", while "%" sits directly against the number. It is read as Latin-1, which limits the
// characters a unit may use.
QString fixed(double value, int decimals, const char* unit = "") {
    return QString::fromStdString(format_fixed(value, decimals)) + QLatin1String(unit);
}

// The effects block's labels take their look by object name from the
// block's one style sheet: rebuilt rows then cost no style sheet parsing.
QString effects_style() {
    return QStringLiteral(
               "QLabel { font-size: 11px; background: transparent; }"
               "QLabel#effectNone { color: %1; } QLabel#effectName { color: %2; }"
               "QLabel#effectUp { color: %3; } QLabel#effectDown { color: %4; }")
        .arg(QLatin1String(TEXT_DIM), QLatin1String(TEXT_COLOR), QLatin1String(EFFECT_POSITIVE),
             QLatin1String(EFFECT_NEGATIVE));
}

// The parent owns the label, but the caller still has to add it to the layout. The object name
// gives it the dim colour from effects_style.
QLabel* none_line(QWidget* parent) {
    auto* none = new QLabel(QStringLiteral("None"), parent);
    none->setObjectName(QStringLiteral("effectNone"));
    return none;
}

}  // namespace

// The sign is worked out apart from the digits, which come from the absolute value: -1.5 with one
// decimal gives "-" and "1.5". Negative zero has its sign bit set yet compares equal to 0, so the
// second test is what gives it "+".
std::string signed_fixed(double value, int decimals) {
    return (std::signbit(value) && value != 0 ? "-" : "+") + format_fixed(std::fabs(value), decimals);
}

// A missing or non-numeric signedTotal counts as 0 and a missing prefix type as "not mult", so a
// bare record reads "+0.00". A total of 12.5 reads "+12.5%" for "mult" and "+12.50" otherwise; it
// is not multiplied by 100.
std::string effect_value_text(const Json& effect) {
    double total = 0;
    if (const auto it = effect.find("signedTotal"); it != effect.end() && it->is_number())
        total = it->get<double>();
    std::string type;
    if (const auto prefix = effect.find("prefix"); prefix != effect.end() && prefix->is_object()) {
        if (const auto t = prefix->find("type"); t != prefix->end() && t->is_string())
            type = t->get<std::string>();
    }
    return type == "mult" ? signed_fixed(total, 1) + "%" : signed_fixed(total, 2);
}

// Crit chance arrives as a fraction and is scaled here, so 0.25 becomes "25.0%". Efficiency is
// printed with a percent sign but without scaling, so 62.5 becomes "62.5%". The keys must match
// the labels in FIGURE_ROWS.
std::map<QString, QString> stats_panel_values(const loadout::LoadoutStats& s) {
    return {
        {QStringLiteral("Total Damage"), fixed(s.total_damage, 2, " HP")},
        {QStringLiteral("Effective Dmg"), fixed(s.effective_damage, 2, " HP")},
        {QStringLiteral("DPS"), fixed(s.dps, 2)},
        {QStringLiteral("DPP"), fixed(s.dpp, 4)},
        {QStringLiteral("Crit Chance"), fixed(s.crit_chance * 100, 1, "%")},
        {QStringLiteral("Crit Damage"), fixed(s.crit_damage, 2, "x")},
        {QStringLiteral("Range"), fixed(s.range, 1, "m")},
        {QStringLiteral("Reload"), fixed(s.reload, 2, "s")},
        {QStringLiteral("Efficiency"), fixed(s.efficiency, 1, "%")},
        {QStringLiteral("Decay"), fixed(s.decay, 4, " PEC")},
        // Ties go to the even neighbour, as format_fixed rounds them.
        {QStringLiteral("Ammo Burn"), fixed(s.ammo_burn, 0)},
        {QStringLiteral("Cost / use"), fixed(s.cost, 4, " PEC")},
        {QStringLiteral("Total Uses"), QString::number(s.lowest_total_uses)},
    };
}

CalcStatsPanel::CalcStatsPanel(const AppConfig& config, QWidget* parent)
    : CalcStatsPanelBase(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // The window itself paints nothing, so the area outside the frame's rounded corners stays
    // see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Vardant Item Stats"));
    setWindowOpacity(config.overlay_opacity());
    setFixedWidth(STATS_PANEL_W);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("calcStatsFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#calcStatsFrame { background: %1; border-radius: 8px; }")
                             .arg(QLatin1String(BG_COLOR)));
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new QWidget(frame);
    title->setObjectName(QStringLiteral("calcStatsTitle"));
    title->setAttribute(Qt::WA_StyledBackground);
    title->setFixedHeight(TITLE_HEIGHT);
    // The title bar covers the top of the frame, so it repeats the frame's 8px radius; square
    // corners here would stick out past the rounded ones behind them.
    title->setStyleSheet(QStringLiteral("#calcStatsTitle { background: %1; border-top-left-radius: 8px;"
                                        " border-top-right-radius: 8px; }")
                             .arg(QLatin1String(TITLE_BG)));
    auto* title_row = new QHBoxLayout(title);
    title_row->setContentsMargins(8, 0, 8, 0);
    auto* title_text = new QLabel(QStringLiteral("Stats"), title);
    title_text->setStyleSheet(label_style(13, TEXT_COLOR, true));
    title_row->addWidget(title_text);
    column->addWidget(title);

    body_ = new QScrollArea(frame);
    body_->setWidgetResizable(true);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    body_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") + CALC_SCROLLBAR_STYLE);
    body_->viewport()->setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    content_ = new QWidget();
    content_->setAttribute(Qt::WA_TranslucentBackground);
    content_->setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    auto* rows = new QVBoxLayout(content_);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);

    auto add_heading = [&](const QString& text) {
        auto* heading = new QLabel(text, content_);
        heading->setStyleSheet(label_style(12, SECTION_COLOR, true));
        heading->setContentsMargins(8, 4, 8, 1);
        rows->addWidget(heading);
    };
    for (const FigureRow& figure : FIGURE_ROWS) {
        if (figure.heading) add_heading(QLatin1String(figure.heading));
        auto* row = new QWidget(content_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 1, 14, 1);
        auto* label = new QLabel(QLatin1String(figure.label), row);
        label->setStyleSheet(label_style(12, TEXT_DIM));
        // The dash stays until the first update_stats writes a figure.
        auto* value = new QLabel(QStringLiteral("-"), row);
        value->setStyleSheet(label_style(12, TEXT_COLOR));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(label, 1);
        line->addWidget(value);
        rows->addWidget(row);
        values_[QLatin1String(figure.label)] = value;
    }
    add_heading(QStringLiteral("Effects"));
    effects_ = new QWidget(content_);
    effects_->setStyleSheet(effects_style());
    effects_layout_ = new QVBoxLayout(effects_);
    effects_layout_->setContentsMargins(8, 0, 14, 4);
    effects_layout_->setSpacing(1);
    effects_layout_->addWidget(none_line(effects_));
    rows->addWidget(effects_);
    // Set only once the layout is in place and filled, as QScrollArea needs the widget's layout to
    // exist before it takes the widget.
    body_->setWidget(content_);
    column->addWidget(body_, 1);
    fit_to_content();
}

// Finds figure rows only; a section heading or an effect name gives null.
QLabel* CalcStatsPanel::value_label(const QString& row_label) const {
    const auto it = values_.find(row_label);
    return it == values_.end() ? nullptr : it->second;
}

// The effects are replaced before the height is fitted, since their number and wrapped names
// decide how tall the content is.
void CalcStatsPanel::update_stats(const loadout::LoadoutStats& stats) {
    for (const auto& [label, text] : stats_panel_values(stats)) values_.at(label)->setText(text);
    update_effects(stats.active_effects);
    fit_to_content();
}

// Rebuilds the block from nothing. takeAt gives up the layout item but leaves its widget alive as
// a child of effects_, so both are deleted. Deleting the row at once, not later, means effects_
// holds only current rows when the caller measures it.
void CalcStatsPanel::update_effects(const Json& effects) {
    while (QLayoutItem* item = effects_layout_->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            row->hide();
            delete row;
        }
        delete item;
    }
    // Null, an object or an empty array all end up as the single "None" line, so the block is not
    // left blank.
    if (!effects.is_array() || effects.empty()) {
        effects_layout_->addWidget(none_line(effects_));
        return;
    }
    for (const Json& effect : effects) {
        auto* row = new QWidget(effects_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(row);
        const auto n = effect.find("name");
        ui::show_plain(name, n != effect.end() && n->is_string()
                                 ? QString::fromStdString(n->get<std::string>())
                                 : QStringLiteral("?"));
        name->setObjectName(QStringLiteral("effectName"));
        // The panel's width is fixed, so a long effect name has to grow downwards instead of
        // sideways.
        name->setWordWrap(true);
        const auto t = effect.find("signedTotal");
        const double total = t != effect.end() && t->is_number() ? t->get<double>() : 0;
        auto* value = new QLabel(QString::fromStdString(effect_value_text(effect)), row);
        value->setObjectName(total > 0 ? QStringLiteral("effectUp") : QStringLiteral("effectDown"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(name, 1);
        line->addWidget(value);
        effects_layout_->addWidget(row);
    }
}

// Works from the inside out: the effects block is resized first because the content's size depends
// on it. If the content needs 400 pixels and max_height_ is 300, the window becomes 300 high and
// the body scrolls.
void CalcStatsPanel::fit_to_content() {
    effects_->adjustSize();
    content_->adjustSize();
    // This sum is the full height only because the outer and column layouts have zero margins and
    // spacing; any added there must be counted here too.
    const int wanted = TITLE_HEIGHT + content_->sizeHint().height();
    setFixedHeight(std::min(wanted, max_height_));
}

// Takes effect at once, and the limit is kept for later updates. Until the first call it is
// QWIDGETSIZE_MAX, which in practice means no limit.
void CalcStatsPanel::set_max_height(int h) {
    max_height_ = h;
    fit_to_content();
}

void CalcStatsPanel::set_wants_visible(bool visible) { setVisible(visible); }

// Ends wheel events that the scroll area left unused, so they are not passed on as ignored.
void CalcStatsPanel::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace vardant::overlay::item_card
