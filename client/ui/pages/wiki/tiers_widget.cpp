#include "client/ui/pages/wiki/tiers_widget.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/numbers.h"
#include "client/core/thread.h"
#include "client/data/markup_stores.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/gui_post.h"
#include "client/ui/pages/wiki/calculator_table.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

using data::MarkupSource;

QString ped(double value) { return QString::fromStdString(data::_fmt_ped(value)) + QStringLiteral(" PED"); }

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
    : QWidget(parent),
      calc_(tiers_data, std::move(entity_type)),
      client_(std::move(vardant_client)),
      timing_(timing) {
    setLocale(QLocale::c());
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(timing_.save_debounce);
    connect(&save_timer_, &QTimer::timeout, this, [this] { persist(); });

    if (data::stores_on_account(client_)) {
        // The account may take its whole time-out: read it off the GUI thread.
        calc_.begin_store_load();
        QPointer<TiersWidget> self(this);
        start_thread(
            "tier-mu-load",
            [client = client_, self] {
                Json document = data::read_tier_store(client.get());
                post_to_gui(self, [document = std::move(document)](TiersWidget& widget) {
                    widget.calc_.load_store(document);
                    widget.update_controls();
                    widget.recalculate();
                });
            },
            true);
    } else {
        calc_.load_store(data::read_tier_store(nullptr));
    }
    build();
    start_fetches();
}

TiersWidget::~TiersWidget() {
    if (save_timer_.isActive()) persist();
}

void TiersWidget::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    for (int tier = 1; tier <= data::MAX_TIERS; ++tier) {
        auto* button = new QPushButton(QString::number(tier));
        button->setFixedSize(TIER_BTN_SIZE, TIER_BTN_SIZE);
        const bool known = calc_.has_tier(tier);
        button->setEnabled(known);
        if (known) button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, tier] { select_tier(tier); });
        tier_buttons_[tier - 1] = button;
        top->addWidget(button);
    }
    top->addStretch(1);
    top->addWidget(muted_label(QStringLiteral("MU:"), 11));
    const auto source_button = [this, top](const QString& text, MarkupSource source) {
        auto* button = new QPushButton(text);
        button->setFixedHeight(TIER_BTN_SIZE);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, source] { choose_source(source); });
        top->addWidget(button);
        return button;
    };
    custom_button_ = source_button(QStringLiteral("Custom"), MarkupSource::custom);
    market_button_ = source_button(QStringLiteral("Market"), MarkupSource::market);
    inventory_button_ = source_button(QStringLiteral("Inventory"), MarkupSource::inventory);
    layout->addLayout(top);

    notice_ = new QLabel(QStringLiteral("Estimated — based on known tier data"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-style: italic; background: transparent;")
            .arg(theme::TEXT_MUTED));
    notice_->hide();
    layout->addWidget(notice_);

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

    style_buttons();
    update_controls();
    show_tier();
}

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

QPushButton* TiersWidget::source_button(MarkupSource source) const {
    switch (source) {
        case MarkupSource::market:
            return market_button_;
        case MarkupSource::inventory:
            return inventory_button_;
        case MarkupSource::custom:
            break;
    }
    return custom_button_;
}

void TiersWidget::style_buttons() {
    for (int tier = 1; tier <= data::MAX_TIERS; ++tier) {
        QPushButton* button = tier_buttons_[tier - 1];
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
        if (source == calc_.source()) {
            button->setStyleSheet(source_button_style(theme::ACCENT, "#ffffff", theme::ACCENT));
        } else if (!button->isEnabled()) {
            button->setStyleSheet(source_button_style(theme::PRIMARY, theme::BORDER, theme::BORDER));
        } else {
            button->setStyleSheet(source_button_style(theme::PRIMARY, theme::TEXT_MUTED, theme::BORDER));
        }
    }
}

void TiersWidget::update_controls() {
    for (const MarkupSource source : {MarkupSource::custom, MarkupSource::market, MarkupSource::inventory}) {
        source_button(source)->setEnabled(calc_.source_available(source));
    }
    for (QDoubleSpinBox* box : boxes_) box->setEnabled(calc_.editable());
    style_buttons();
}

void TiersWidget::show_tier() {
    // Hold the area's height while its contents change, so the page keeps still.
    area_->setMinimumHeight(area_->height());
    while (QLayoutItem* item = area_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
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
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, at](double value) { on_markup_changed(at, value); });
        table_->setCellWidget(at, 3, box);
        boxes_.push_back(box);
        table_->setItem(at, 4, calculator_cell(QString(), true));
    }
    area_layout_->addWidget(table_);
    summary_card_->show();
    recalculate();
    area_->setMinimumHeight(0);
}

void TiersWidget::recalculate() {
    if (!table_) return;
    const auto costs = calc_.row_costs();
    for (size_t index = 0; index < costs.size(); ++index) {
        table_->item(static_cast<int>(index), 4)
            ->setText(QString::fromStdString(data::_fmt_ped(costs[index].cost)));
        show_markup(boxes_[index], costs[index].markup);
    }
    const data::CostSums current = data::sum_costs(costs);
    const data::CostSums cumulative = calc_.cumulative();
    summary_[1].label->setText(QStringLiteral("Up To Tier %1").arg(calc_.selected()));
    for (const auto& [row, sums] : {std::pair{&summary_[0], current}, std::pair{&summary_[1], cumulative}}) {
        row->tt->setText(ped(sums.tt));
        row->mu->setText(ped(sums.markup()));
        row->total->setText(ped(sums.total));
    }
}

void TiersWidget::on_markup_changed(int row, double value) {
    if (!calc_.set_markup(row, value)) return;
    recalculate();
    save_timer_.start();
}

void TiersWidget::select_tier(int tier) {
    if (!calc_.select(tier)) return;
    style_buttons();
    show_tier();
}

void TiersWidget::choose_source(MarkupSource source) {
    if (!calc_.choose_source(source)) return;
    update_controls();
    recalculate();
    save_timer_.start();
}

void TiersWidget::start_fetches() {
    const QPointer<TiersWidget> self(this);
    data::start_source_fetches(
        client_,
        [self](data::MarkupSources fetched) {
            post_to_gui(self, [fetched = std::move(fetched)](TiersWidget& widget) mutable {
                widget.install_market(std::move(fetched));
            });
        },
        [self](data::MarkupSources fetched) {
            post_to_gui(self, [fetched = std::move(fetched)](TiersWidget& widget) mutable {
                widget.install_inventory(std::move(fetched));
            });
        });
}

void TiersWidget::install_market(data::MarkupSources fetched) {
    const bool shown_changes = calc_.take_market(std::move(fetched));
    update_controls();
    if (shown_changes) recalculate();
}

void TiersWidget::install_inventory(data::MarkupSources fetched) {
    const bool shown_changes = calc_.take_inventory(std::move(fetched));
    update_controls();
    if (shown_changes) recalculate();
}

void TiersWidget::persist() {
    save_timer_.stop();
    data::save_tier_store(client_, calc_.take_changes());
}

std::vector<std::vector<QString>> TiersWidget::row_texts() const {
    return calculator_row_texts(table_, boxes_);
}

std::vector<QString> TiersWidget::summary_texts(int index) const {
    const SummaryRow& row = summary_.at(static_cast<size_t>(index));
    return {row.label->text(), row.tt->text(), row.mu->text(), row.total->text()};
}

QString TiersWidget::no_data_text() const { return no_data_ ? no_data_->text() : QString(); }

}  // namespace vardant::ui
