/*
 * Shows a material list as a table with an editable markup for each row, its cost and a footer of
 * totals, and stores the edited markups. calc_ holds the lines and markups: the spin boxes feed it
 * through on_markup_changed, and recalculate writes its results into the cost cells and footer. An
 * edit also starts save_timer_, whose timeout saves the pending changes. Stored markups arrive
 * through apply_store, at once or from a worker when the client stores on the account. A line's
 * index is also its table row and its place in boxes_, so the three must stay aligned.
 */
#include "client/ui/pages/wiki/materials_widget.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/numbers.h"
#include "client/core/thread.h"
#include "client/data/wiki_formats.h"
#include "client/ui/gui_post.h"
#include "client/ui/pages/wiki/calculator_table.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/theme.h"
#include "client/ui/worker_fetch.h"

namespace vardant::ui {

MaterialsWidget::MaterialsWidget(const Json& materials, std::shared_ptr<api::VardantClient> vardant_client,
                                 WikiTiming timing, QWidget* parent)
    : QWidget(parent), client_(std::move(vardant_client)), calc_(materials) {
    // Child widgets inherit this locale unless they set their own, so numbers are typed and shown
    // with a decimal point whatever the system's language.
    setLocale(QLocale::c());
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const std::vector<data::MaterialLine>& lines = calc_.lines();
    // Returns before the table, footer and save timer are set up and without reading the store,
    // which is why recalculate and footer_texts test their pointers first.
    if (lines.empty()) {
        layout->addWidget(no_data_label(QStringLiteral("No material information available.")));
        return;
    }
    // Starting a running QTimer restarts it, so a burst of edits ends in one save after the last
    // of them.
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(timing.save_debounce);
    connect(&save_timer_, &QTimer::timeout, this, [this] { persist_markups(); });

    table_ = make_calculator_table({QStringLiteral("Ingredient"), QStringLiteral("Amount"),
                                    QStringLiteral("TT"), QStringLiteral("MU %"), QStringLiteral("Cost")},
                                   static_cast<int>(lines.size()), 0, {3, 4});
    for (size_t index = 0; index < lines.size(); ++index) {
        const int at = static_cast<int>(index);
        const data::MaterialLine& line = lines[index];
        table_->setItem(at, 0, calculator_cell(QString::fromStdString(line.name), false));
        table_->setItem(at, 1, calculator_cell(QString::fromStdString(data::fmt_int(line.amount)), true));
        table_->setItem(at, 2,
                        calculator_cell(QString::fromStdString(format_fixed(line.line_tt(), 4)), true));
        QDoubleSpinBox* box = make_markup_spin_box(100.0);
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [this, at](double value) { on_markup_changed(at, value); });
        table_->setCellWidget(at, 3, box);
        boxes_.push_back(box);
        // The empty item is needed now: recalculate writes through table_->item(row, 4), which is
        // null for a cell that was never given one.
        table_->setItem(at, 4, calculator_cell(QString(), true));
    }
    layout->addWidget(table_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(4, 0, 4, 0);
    footer->addWidget(muted_label(QStringLiteral("Total"), 12), 1);
    const auto add_value = [footer](const char* caption, const char* color) {
        footer->addWidget(muted_label(QString::fromLatin1(caption), 12));
        QLabel* value = summary_value_label(color, 12);
        footer->addWidget(value);
        return value;
    };
    footer_tt_ = add_value("TT:", theme::TEXT);
    footer_mu_ = add_value("MU:", theme::TEXT);
    footer_total_ = add_value("Total:", theme::ACCENT);
    layout->addLayout(footer);

    if (data::stores_on_account(client_)) {
        // The boxes are locked until the answer is in, so nobody edits a markup that the loaded
        // one would then replace.
        calc_.begin_store_load();
        set_boxes_enabled(false);
        // The load runs with its own copy of the client, and the widget is handed over as a
        // QPointer, which turns null if the widget is destroyed first.
        fetch_then_post(
            "bp-mu-load", QPointer<MaterialsWidget>(this),
            [client = client_] { return data::load_bp_store(client.get()); },
            [](MaterialsWidget& widget, const data::BlueprintMarkups& stored) {
                widget.apply_store(stored);
                widget.set_boxes_enabled(true);
            });
    } else {
        apply_store(load_all_markups());
    }
    // Fills costs and totals from the starting markups, so they are not blank while an account
    // load is still running.
    recalculate();
}

MaterialsWidget::~MaterialsWidget() {
    // A running timer means an edit has not been saved yet; without this call, closing the page
    // within the delay would lose it.
    if (save_timer_.isActive()) persist_markups();
}

data::BlueprintMarkups MaterialsWidget::load_all_markups() { return data::load_bp_store(client_.get()); }

void MaterialsWidget::apply_store(const data::BlueprintMarkups& stored) {
    // Only the rows that load_store returns are updated; the other boxes keep the value they show.
    for (const auto& [row, markup] : calc_.load_store(stored))
        show_markup(boxes_[static_cast<size_t>(row)], markup);
    recalculate();
}

void MaterialsWidget::set_boxes_enabled(bool enabled) {
    for (QDoubleSpinBox* box : boxes_) box->setEnabled(enabled);
}

void MaterialsWidget::on_markup_changed(int index, double value) {
    // When set_markup returns false, nothing is recalculated and no save is scheduled.
    if (!calc_.set_markup(index, value)) return;
    recalculate();
    save_timer_.start();
}

void MaterialsWidget::recalculate() {
    if (!table_) return;
    for (int row = 0; row < static_cast<int>(calc_.lines().size()); ++row) {
        table_->item(row, 4)->setText(QString::fromStdString(data::fmt_ped(calc_.row_cost(row))));
    }
    // All three footer figures come from one totals() result, so they belong to the same state of
    // the markups.
    const data::ConstructionTotals totals = calc_.totals();
    footer_tt_->setText(QString::fromStdString(data::ped_text(totals.tt)));
    footer_mu_->setText(QString::fromStdString(data::ped_text(totals.markup())));
    footer_total_->setText(QString::fromStdString(data::ped_text(totals.total)));
}

void MaterialsWidget::persist_markups() {
    // Stopped first because the destructor also calls this while the timer is still running.
    save_timer_.stop();
    data::BlueprintChanges changes = calc_.take_changes();
    // Without account storage the changes are written here directly, with no client and no thread.
    if (!data::stores_on_account(client_)) {
        data::save_bp_store(nullptr, changes);
        return;
    }
    // The thread owns the moved changes and its own copy of the client and does not touch the
    // widget, so the save can go on after the destructor has returned.
    start_thread(
        "bp-mu-save",
        [client = client_, changes = std::move(changes)] { data::save_bp_store(client.get(), changes); },
        true);
}

std::vector<std::vector<QString>> MaterialsWidget::row_texts() const {
    return calculator_row_texts(table_, boxes_);
}

std::vector<QString> MaterialsWidget::footer_texts() const {
    // The labels do not exist when there are no materials, and the result is then an empty list.
    if (!footer_tt_) return {};
    return {footer_tt_->text(), footer_mu_->text(), footer_total_->text()};
}

}  // namespace vardant::ui
