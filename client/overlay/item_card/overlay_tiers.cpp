/*
 * Shows what it costs to tier an item: tier buttons, markup source buttons, the selected tier's
 * materials, and sums for that tier and for all up to it. The class builds on TierCalculatorWidget
 * and adds the card's layout and styling. Each displayed figure is read from calc_, and cost_rows_
 * matches calc_.rows() by index. Selecting a tier restyles the buttons and rebuilds the rows,
 * while recalculate only refreshes the texts of the rows that exist. The rows must therefore be
 * rebuilt whenever the set of materials changes.
 */
#include "client/overlay/item_card/overlay_tiers.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/calc_palette.h"

namespace vardant::overlay::item_card {

using data::MarkupSource;

namespace {

// A Type that is not a string makes the record count as a Weapon, so the base class gets a family
// in any case.
std::string family_of(const Json& record) {
    const Json& type = data::deep_get(record, "Type");
    return type.is_string() ? type.get<std::string>() : std::string("Weapon");
}

// The placeholders are filled by number, not by position: the border style is the last argument,
// but its %4 stands ahead of the colour's %3 in the sheet.
QString tier_button_style(const char* fill, const char* text, const char* border, const char* border_style) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px %4 %3; border-radius: 4px;"
               " font-size: 12px; font-weight: 600; padding: 0; }")
        .arg(QLatin1String(fill), QLatin1String(text), QLatin1String(border), QLatin1String(border_style));
}

QString source_button_style(const char* fill, const char* text, const char* border) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 3px;"
               " font-size: 12px; padding: 0 6px; }")
        .arg(QLatin1String(fill), QLatin1String(text), QLatin1String(border));
}

constexpr char DATA_FILL[] = "rgba(40, 40, 60, 180)";
constexpr char DATA_BORDER[] = "rgba(80, 80, 110, 180)";
constexpr char EMPTY_FILL[] = "rgba(30, 30, 45, 120)";
constexpr char EMPTY_BORDER[] = "rgba(60, 60, 80, 120)";

const Json& tiers_of(const Json& record) {
    // Static because the function returns a reference; a local array would be gone by the time the
    // caller reads it.
    static const Json none = Json::array();
    const Json& tiers = data::deep_get(record, "Tiers");
    return tiers.is_array() ? tiers : none;
}

}  // namespace

OverlayTiersWidget::OverlayTiersWidget(const Json& record, std::shared_ptr<api::VardantClient> vardant_client,
                                       CostCalcTiming timing, QWidget* parent)
    : TierCalculatorWidget(tiers_of(record), family_of(record), std::move(vardant_client),
                           timing.save_debounce, parent) {
    // build fills members of this class, which do not exist yet while the base constructor runs,
    // so it is called here. It comes before fetch_sources so that the buttons and rows are in
    // place when the sources are asked for.
    build();
    fetch_sources();
}

void OverlayTiersWidget::build() {
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    auto* layout = new QVBoxLayout(this);
    // The cost column ends clear of the card's right edge.
    layout->setContentsMargins(0, 2, 8, 2);
    layout->setSpacing(3);
    layout->addWidget(button_row());
    layout->addWidget(source_row());
    layout->addWidget(cost_divider());
    // The materials have a layout of their own, so show_materials can empty it without touching
    // the buttons or the footer.
    auto* materials = new QWidget;
    materials_layout_ = new QVBoxLayout(materials);
    materials_layout_->setContentsMargins(0, 0, 0, 0);
    materials_layout_->setSpacing(2);
    layout->addWidget(materials);

    // One widget around the divider and both sums lets them be shown and hidden together.
    footer_ = new QWidget;
    auto* footer_layout = new QVBoxLayout(footer_);
    footer_layout->setContentsMargins(0, 0, 0, 0);
    footer_layout->setSpacing(2);
    footer_layout->addWidget(cost_divider());
    // Both captions are placeholders; recalculate writes the selected tier's number into them.
    summaries_[0] = make_cost_summary(QStringLiteral("Tier 1"));
    summaries_[1] = make_cost_summary(QStringLiteral("Up to 1"));
    for (const CostSummary& summary : summaries_) footer_layout->addWidget(summary.widget);
    footer_->hide();
    layout->addWidget(footer_);
    layout->addStretch(1);

    // These calls come last because they use the buttons, materials_layout_, footer_ and the
    // summaries made above.
    style_tier_buttons();
    update_controls();
    show_materials();
}

QWidget* OverlayTiersWidget::button_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(TIER_BTN_SPACING);
    add_tier_buttons(layout, TIER_BTN_SIZE);
    layout->addStretch(1);
    return row;
}

QWidget* OverlayTiersWidget::source_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(cost_label(QStringLiteral("MU:"), 12, TEXT_DIM));
    add_source_buttons(layout, MU_SOURCE_BTN_H);
    layout->addStretch(1);
    return row;
}

void OverlayTiersWidget::style_tier_buttons() {
    for (int tier = 1; tier <= data::MAX_TIERS; ++tier) {
        QPushButton* button = tier_button(tier);
        // Tested before the selection, so a selected tier without data looks empty and gets no
        // accent.
        if (!calc_.has_tier(tier)) {
            button->setStyleSheet(tier_button_style(EMPTY_FILL, TEXT_DIM, EMPTY_BORDER, "solid"));
        } else if (tier == calc_.selected()) {
            button->setStyleSheet(tier_button_style(ACCENT, "#ffffff", ACCENT, "solid"));
        } else {
            // A dashed border marks an estimated tier, but only while it is not selected. With
            // tier 3 estimated, its button is solid in the accent colour when chosen and turns
            // dashed once tier 4 is chosen.
            button->setStyleSheet(tier_button_style(DATA_FILL, TEXT_COLOR, DATA_BORDER,
                                                    calc_.estimated(tier) ? "dashed" : "solid"));
        }
    }
}

void OverlayTiersWidget::update_controls() {
    for (const MarkupSource source : {MarkupSource::custom, MarkupSource::market, MarkupSource::inventory}) {
        QPushButton* button = source_button(source);
        button->setEnabled(calc_.source_available(source));
        // The current source keeps the accent even when it is unavailable and its button disabled,
        // so the user still sees which one is in use.
        if (source == calc_.source()) {
            button->setStyleSheet(source_button_style(ACCENT, "#ffffff", ACCENT));
        } else if (!button->isEnabled()) {
            button->setStyleSheet(source_button_style(EMPTY_FILL, TEXT_DIM, EMPTY_BORDER));
        } else {
            button->setStyleSheet(source_button_style(DATA_FILL, TEXT_DIM, DATA_BORDER));
        }
    }
    // Covers the rows on screen when the source changes. During build there are none yet, and
    // show_materials sets the same state on each row it makes.
    for (const CostRow& row : cost_rows_) row.box->setEnabled(calc_.editable());
}

void OverlayTiersWidget::show_materials() {
    // takeAt hands over the layout item but not its widget, so both have to be disposed of.
    // deleteLater keeps the widget alive until control is back in the event loop, so a rebuild
    // begun from a box's own signal does not destroy the sender in the middle of its call.
    while (QLayoutItem* item = materials_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // These pointers lead to widgets that are about to be deleted, so they are dropped before
    // anything can use them.
    cost_rows_.clear();
    notice_ = nullptr;

    const std::vector<data::TierRow>& rows = calc_.rows();
    if (rows.empty()) {
        // Rows can be absent for two reasons: the tier has no data at all, or it has data that
        // lists no materials.
        notice_ = cost_notice(!calc_.has_tier(calc_.selected()) ? QStringLiteral("No tier data available")
                                                                : QStringLiteral("No material data"));
        materials_layout_->addWidget(notice_);
        // recalculate does nothing without rows, so a visible footer would go on showing the
        // previous tier's sums.
        footer_->hide();
        return;
    }
    materials_layout_->addWidget(cost_header(QStringLiteral("Material")));
    materials_layout_->addWidget(cost_divider());
    for (size_t index = 0; index < rows.size(); ++index) {
        const int at = static_cast<int>(index);
        const data::TierRow& material = rows[index];
        CostRow row = make_cost_row(material.name, QString::fromStdString(data::fmt_int(material.amount)),
                                    calc_.markup(at));
        row.box->setEnabled(calc_.editable());
        // Connected once the box holds its markup, so filling the rows does not count as an edit.
        // The index is captured by value because the loop variable is gone when the signal fires.
        connect(row.box, &QDoubleSpinBox::valueChanged, this,
                [this, at](double value) { on_markup_changed(at, value); });
        materials_layout_->addWidget(row.widget);
        cost_rows_.push_back(row);
    }
    footer_->show();
    recalculate();
}

void OverlayTiersWidget::recalculate() {
    if (cost_rows_.empty()) return;
    const auto costs = calc_.row_costs();
    // The loop runs over the costs but indexes cost_rows_, so the rows must already match the
    // calculator's current tier.
    for (size_t index = 0; index < costs.size(); ++index) {
        // Brings the box in line with the markup the cost was worked out from, which may have
        // changed without an edit. No signal is raised, so this does not lead back into
        // on_markup_changed.
        show_overlay_markup(cost_rows_[index].box, costs[index].markup);
        cost_rows_[index].cost->setText(QString::fromStdString(data::fmt_ped(costs[index].cost)));
    }
    // The tier's sum is taken from the same costs the rows show, while the cumulative sum comes
    // from the calculator. With tier 3 selected, the captions read "Tier 3" and "Up to 3".
    const data::CostSums tier = data::sum_costs(costs);
    const data::CostSums cumulative = calc_.cumulative();
    summaries_[0].label->setText(QStringLiteral("Tier %1").arg(calc_.selected()));
    summaries_[1].label->setText(QStringLiteral("Up to %1").arg(calc_.selected()));
    summaries_[0].show(tier.tt, tier.total);
    summaries_[1].show(cumulative.tt, cumulative.total);
}

void OverlayTiersWidget::show_selected_tier() {
    style_tier_buttons();
    // Another tier has other materials, so the rows are rebuilt; show_materials also brings the
    // sums up to date.
    show_materials();
}

std::vector<std::vector<QString>> OverlayTiersWidget::row_texts() const {
    std::vector<std::vector<QString>> texts;
    for (size_t index = 0; index < cost_rows_.size(); ++index) {
        const CostRow& row = cost_rows_[index];
        texts.push_back({QString::fromStdString(calc_.rows()[index].name), row.amount->text(),
                         row.box->text(), row.cost->text()});
    }
    return texts;
}

std::vector<QString> OverlayTiersWidget::summary_texts(int index) const {
    // Index 0 is the selected tier and 1 the cumulative sum; at() throws for an index outside the
    // range, including a negative one, which turns into a huge size_t.
    return summaries_.at(static_cast<size_t>(index)).texts();
}

// Asks whether the footer would show if this widget were shown. isVisible would be false for as
// long as the card itself is not on screen.
bool OverlayTiersWidget::footer_visible() const { return footer_->isVisibleTo(this); }

QString OverlayTiersWidget::notice_text() const { return notice_ ? notice_->text() : QString(); }

OverlayTiersWidget* build_overlay_tiers(const Json& record,
                                        std::shared_ptr<api::VardantClient> vardant_client) {
    // Made without a parent, so the caller has to place it in a layout or delete it.
    return new OverlayTiersWidget(record, std::move(vardant_client));
}

}  // namespace vardant::overlay::item_card
