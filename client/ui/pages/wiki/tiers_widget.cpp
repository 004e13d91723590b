/*
 * Lays out the tier calculator once and then rebuilds just the material area whenever another tier
 * is chosen. The base class holds the state and calls the three hooks: update_controls() for what
 * is enabled, recalculate() for the figures, show_selected_tier() for a new tier. table_, boxes_
 * and the rows of calc_ share one index, so box 2 belongs to table row 2 and to cost entry 2.
 * show_tier() has to renew these together, as recalculate() writes into them by position.
 */
#include "client/ui/pages/wiki/tiers_widget.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/core/numbers.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/calculator_table.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

using data::MarkupSource;

QString ped(double value) { return QString::fromStdString(data::fmt_ped(value)) + QStringLiteral(" PED"); }

// The text uses %4 before %3, but arg() fills places by number, so the arguments keep the order of
// the parameters. The border style is a parameter because estimated tiers get a dashed border.
QString tier_button_style(const char* fill, const char* text, const char* border, const char* border_style) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px %4 %3; border-radius: 6px;"
               " font-size: 13px; font-weight: 600; padding: 0; }")
        .arg(fill, text, border, border_style);
}

QString source_button_style(const char* fill, const char* text, const char* border) {
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " font-size: 11px; padding: 2px 8px; }")
        .arg(fill, text, border);
}

}  // namespace

TiersWidget::TiersWidget(const Json& tiers_data, std::string entity_type,
                         std::shared_ptr<api::VardantClient> vardant_client, WikiTiming timing,
                         QWidget* parent)
    : TierCalculatorWidget(tiers_data, std::move(entity_type), std::move(vardant_client),
                           timing.save_debounce, parent) {
    // Child widgets without a locale of their own inherit this one, so numbers use a decimal point
    // whatever the system's settings. It is set before the children are made.
    setLocale(QLocale::c());
    build();
    // Comes after build(), because the answers enable the source buttons and rewrite the table
    // that build() creates.
    fetch_sources();
}

void TiersWidget::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    add_tier_buttons(top, TIER_BTN_SIZE);
    top->addStretch(1);
    top->addWidget(muted_label(QStringLiteral("MU:"), 11));
    add_source_buttons(top, TIER_BTN_SIZE);
    layout->addLayout(top);

    notice_ = new QLabel(QStringLiteral("Estimated — based on known tier data"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-style: italic; background: transparent;")
            .arg(theme::TEXT_MUTED));
    // Starts hidden; show_tier() decides for each tier whether the notice is shown.
    notice_->hide();
    layout->addWidget(notice_);

    // A lasting container for what changes with the tier. The table or the fallback text is
    // replaced inside it, while the buttons above and the summary below stay in place.
    area_ = new QWidget;
    area_layout_ = new QVBoxLayout(area_);
    area_layout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area_);

    summary_card_ = new QFrame;
    summary_card_->setObjectName(QStringLiteral("tierSummary"));
    summary_card_->setStyleSheet(QStringLiteral("#tierSummary { background: %1; border: 1px solid %2;"
                                                " border-radius: 6px; }")
                                     .arg(theme::SECONDARY, theme::BORDER));
    auto* summary_layout = new QVBoxLayout(summary_card_);
    summary_layout->setContentsMargins(10, 8, 10, 8);
    summary_layout->setSpacing(6);
    summary_layout->addWidget(make_summary_row(summary_[0], QStringLiteral("Current Tier")));
    summary_layout->addWidget(make_summary_row(summary_[1], QStringLiteral("Up To Tier 1")));
    summary_card_->hide();
    layout->addWidget(summary_card_);

    // The buttons must exist by now, since styling dereferences them. show_tier() comes last
    // because it fills the table and, through recalculate(), the summary labels made above.
    style_buttons();
    update_controls();
    show_tier();
}

// Stores the labels in the given row so that recalculate() can set their texts later. The returned
// widget has no parent yet; the layout it is added to gives it one.
QWidget* TiersWidget::make_summary_row(SummaryRow& row, const QString& label) {
    auto* widget = new QWidget;
    widget->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    row.label = muted_label(label, 13, 500);
    layout->addWidget(row.label, 1);
    const auto add_value = [layout](const char* caption, const char* color) {
        layout->addWidget(muted_label(QString::fromLatin1(caption), 13, 500));
        QLabel* value = summary_value_label(color, 13);
        layout->addWidget(value);
        return value;
    };
    row.tt = add_value("TT:", theme::TEXT);
    row.mu = add_value("MU:", theme::TEXT);
    row.total = add_value("Total:", theme::ACCENT);
    return widget;
}

void TiersWidget::style_buttons() {
    for (int tier = 1; tier <= data::MAX_TIERS; ++tier) {
        QPushButton* button = tier_button(tier);
        // A selected tier without data falls through to the muted style, so the accent colour
        // marks only a selection that has something to show.
        if (tier == calc_.selected() && calc_.has_tier(tier)) {
            button->setStyleSheet(tier_button_style(theme::ACCENT, "#ffffff", theme::ACCENT, "solid"));
        } else if (calc_.has_tier(tier)) {
            button->setStyleSheet(tier_button_style(theme::PRIMARY, theme::TEXT, theme::BORDER,
                                                    calc_.estimated(tier) ? "dashed" : "solid"));
        } else {
            button->setStyleSheet(
                tier_button_style(theme::PRIMARY, theme::TEXT_MUTED, theme::BORDER, "solid"));
        }
    }
    for (const MarkupSource source : {MarkupSource::custom, MarkupSource::market, MarkupSource::inventory}) {
        QPushButton* button = source_button(source);
        // The selected source is tested before the disabled state, so it keeps its accent colour
        // even while its button is disabled.
        if (source == calc_.source()) {
            button->setStyleSheet(source_button_style(theme::ACCENT, "#ffffff", theme::ACCENT));
        } else if (!button->isEnabled()) {
            button->setStyleSheet(source_button_style(theme::PRIMARY, theme::BORDER, theme::BORDER));
        } else {
            button->setStyleSheet(source_button_style(theme::PRIMARY, theme::TEXT_MUTED, theme::BORDER));
        }
    }
}

// Enabled states are set before style_buttons(), which reads isEnabled() to pick the colours; the
// other way round the look would lag one change behind.
void TiersWidget::update_controls() {
    for (const MarkupSource source : {MarkupSource::custom, MarkupSource::market, MarkupSource::inventory}) {
        source_button(source)->setEnabled(calc_.source_available(source));
    }
    for (QDoubleSpinBox* box : boxes_) box->setEnabled(calc_.editable());
    style_buttons();
}

// Replaces the contents of the material area with the selected tier's table, or with a text when
// the tier has no rows. Both ways out reset the minimum height to 0, or the area could never
// shrink to a shorter tier.
void TiersWidget::show_tier() {
    // Hold the area's height while its contents change, so the page keeps still.
    area_->setMinimumHeight(area_->height());
    while (QLayoutItem* item = area_layout_->takeAt(0)) {
        // takeAt() hands over the layout item but leaves the widget a child of area_, so both need
        // deleting. The widget goes later, from the event loop.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // The old widgets are only scheduled for deletion, so their pointers are dropped now.
    // Otherwise update_controls() or recalculate() could reach them after they are gone, for
    // instance on a tier without rows.
    table_ = nullptr;
    no_data_ = nullptr;
    boxes_.clear();

    const std::vector<data::TierRow>& rows = calc_.rows();
    if (rows.empty()) {
        no_data_ = no_data_label(QStringLiteral("No material information available for this tier."));
        area_layout_->addWidget(no_data_);
        summary_card_->hide();
        notice_->hide();
        area_->setMinimumHeight(0);
        return;
    }
    notice_->setVisible(calc_.estimated(calc_.selected()));

    table_ = make_calculator_table({QStringLiteral("Material"), QStringLiteral("TT"),
                                    QStringLiteral("Amount"), QStringLiteral("MU %"), QStringLiteral("Cost")},
                                   static_cast<int>(rows.size()), 0, {3, 4});
    for (size_t index = 0; index < rows.size(); ++index) {
        const data::TierRow& row = rows[index];
        const int at = static_cast<int>(index);
        const double markup = calc_.markup(at);
        table_->setItem(at, 0, calculator_cell(QString::fromStdString(row.name), false));
        table_->setItem(at, 1, calculator_cell(QString::fromStdString(format_fixed(row.tt, 4)), true));
        table_->setItem(at, 2, calculator_cell(QString::fromStdString(data::fmt_int(row.amount)), true));
        QDoubleSpinBox* box = make_markup_spin_box(markup);
        box->setEnabled(calc_.editable());
        // Connected after the box has been given its markup, so the initial value is not taken for
        // an edit and starts no save. The row number is captured by value, as the loop variable
        // ends with each pass.
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, at](double value) { on_markup_changed(at, value); });
        table_->setCellWidget(at, 3, box);
        boxes_.push_back(box);
        // The empty cost cell has to be there: recalculate() sets its text without testing for
        // null.
        table_->setItem(at, 4, calculator_cell(QString(), true));
    }
    area_layout_->addWidget(table_);
    summary_card_->show();
    // Needs every cell and box in place, so it follows the loop; it fills the Cost column and both
    // summary rows.
    recalculate();
    area_->setMinimumHeight(0);
}

// Writes costs, markups and sums into the existing widgets without rebuilding them, so a box keeps
// its focus while the user types. Without a table there is nothing to write, and the summary card
// is hidden then.
void TiersWidget::recalculate() {
    if (!table_) return;
    const auto costs = calc_.row_costs();
    for (size_t index = 0; index < costs.size(); ++index) {
        table_->item(static_cast<int>(index), 4)
            ->setText(QString::fromStdString(data::fmt_ped(costs[index].cost)));
        // The box shows the markup the cost was worked out with, so a change of source appears in
        // the boxes as well.
        show_markup(boxes_[index], costs[index].markup);
    }
    // The first summary row adds up the costs just shown. The second comes from calc_, because the
    // table holds one tier's rows only: with tier 3 selected it is labelled "Up To Tier 3".
    const data::CostSums current = data::sum_costs(costs);
    const data::CostSums cumulative = calc_.cumulative();
    summary_[1].label->setText(QStringLiteral("Up To Tier %1").arg(calc_.selected()));
    for (const auto& [row, sums] : {std::pair{&summary_[0], current}, std::pair{&summary_[1], cumulative}}) {
        row->tt->setText(ped(sums.tt));
        row->mu->setText(ped(sums.markup()));
        row->total->setText(ped(sums.total));
    }
}

// The buttons are restyled here because show_tier() does not touch them.
void TiersWidget::show_selected_tier() {
    style_buttons();
    show_tier();
}

std::vector<std::vector<QString>> TiersWidget::row_texts() const {
    return calculator_row_texts(table_, boxes_);
}

std::vector<QString> TiersWidget::summary_texts(int index) const {
    // at() throws for an index other than 0 or 1; a negative one turns into a very large size_t
    // and throws too.
    const SummaryRow& row = summary_.at(static_cast<size_t>(index));
    return {row.label->text(), row.tt->text(), row.mu->text(), row.total->text()};
}

QString TiersWidget::no_data_text() const { return no_data_ ? no_data_->text() : QString(); }

}  // namespace vardant::ui
