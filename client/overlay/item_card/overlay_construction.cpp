/*
 * Turns a blueprint's materials into rows with an editable markup each and shows every row's cost
 * and the total. calc_ holds the lines and markups, and cost_rows_ mirrors its lines by index. An
 * edit passes through on_markup_changed into calc_, then on to recalculate for the labels and to
 * save_timer_ for the delayed save. Saved markups arrive through apply_store, inside the
 * constructor for the local store or later from a worker when the store is on the account.
 */
#include "client/overlay/item_card/overlay_construction.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/thread.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/calc_palette.h"
#include "client/ui/gui_post.h"

namespace vardant::overlay::item_card {

OverlayConstructionWidget::OverlayConstructionWidget(const Json& record,
                                                     std::shared_ptr<api::VardantClient> vardant_client,
                                                     CostCalcTiming timing, QWidget* parent)
    : QWidget(parent), client_(std::move(vardant_client)), calc_(data::deep_get(record, "Materials")) {
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    auto* layout = new QVBoxLayout(this);
    // The cost column ends clear of the card's right edge.
    layout->setContentsMargins(0, 2, 8, 2);
    layout->setSpacing(1);
    const std::vector<data::MaterialLine>& lines = calc_.lines();
    // Without lines the constructor ends here, so cost_rows_ stays empty and footer_.widget stays
    // null; recalculate and footer_texts test for that.
    if (lines.empty()) {
        notice_ = cost_notice(QStringLiteral("No material data"));
        layout->addWidget(notice_);
        return;
    }
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(timing.save_debounce);
    connect(&save_timer_, &QTimer::timeout, this, [this] { persist_markups(); });

    layout->addWidget(cost_header(QStringLiteral("Ingredient")));
    layout->addWidget(cost_divider());
    for (size_t index = 0; index < lines.size(); ++index) {
        const int at = static_cast<int>(index);
        CostRow row = make_cost_row(lines[index].name,
                                    QString::fromStdString(data::fmt_int(lines[index].amount)), 100.0);
        // Connected after the box got its starting 100, so building the rows raises no change and
        // starts no save.
        connect(row.box, &QDoubleSpinBox::valueChanged, this,
                [this, at](double value) { on_markup_changed(at, value); });
        layout->addWidget(row.widget);
        cost_rows_.push_back(row);
    }
    layout->addWidget(cost_divider());
    footer_ = make_cost_summary(QStringLiteral("Total"));
    layout->addWidget(footer_.widget);
    layout->addStretch(1);

    if (data::stores_on_account(client_)) {
        // The account may take the client's whole time-out: never on the GUI thread.
        calc_.begin_store_load();
        // With the boxes disabled, no edit by hand can come in before the saved markups are shown.
        for (const CostRow& row : cost_rows_) row.box->setEnabled(false);
        // The worker holds its own share of the client, so the client lives through the load even
        // if the widget goes. The widget itself is touched only in the posted function, on the GUI
        // thread.
        start_thread(
            "bp-mu-load",
            [client = client_, self = QPointer<OverlayConstructionWidget>(this)] {
                data::BlueprintMarkups saved = data::load_bp_store(client.get());
                ui::post_to_gui(self, [saved = std::move(saved)](OverlayConstructionWidget& widget) {
                    for (const CostRow& row : widget.cost_rows_) row.box->setEnabled(true);
                    widget.apply_store(saved);
                });
            },
            true);
    } else {
        apply_store(data::load_bp_store(nullptr));
    }
    // Needed when the load is still under way: the cost labels would otherwise stay at their
    // initial 0.00 until apply_store runs.
    recalculate();
}

OverlayConstructionWidget::~OverlayConstructionWidget() {
    // The timer runs only between an edit and its save, so an active timer means changes are still
    // unsaved.
    if (save_timer_.isActive()) persist_markups();
}

void OverlayConstructionWidget::apply_store(const data::BlueprintMarkups& saved) {
    for (const auto& [row, markup] : calc_.load_store(saved)) {
        // Sets the box with its signals blocked, so a loaded markup does not come back through
        // on_markup_changed and get saved again.
        show_overlay_markup(cost_rows_[static_cast<size_t>(row)].box, markup);
    }
    recalculate();
}

void OverlayConstructionWidget::on_markup_changed(int row, double value) {
    // A false result ends the edit here, with no new costs and no save.
    if (!calc_.set_markup(row, value)) return;
    recalculate();
    // Starting a running timer begins its interval anew: with the default 500 ms, edits at 0, 300
    // and 600 ms give a single save at 1100 ms.
    save_timer_.start();
}

void OverlayConstructionWidget::recalculate() {
    if (cost_rows_.empty()) return;
    for (size_t index = 0; index < cost_rows_.size(); ++index) {
        cost_rows_[index].cost->setText(
            QString::fromStdString(data::fmt_ped(calc_.row_cost(static_cast<int>(index)))));
    }
    const data::ConstructionTotals totals = calc_.totals();
    footer_.show(totals.tt, totals.total);
}

void OverlayConstructionWidget::persist_markups() {
    save_timer_.stop();
    data::save_bp_store_copies(client_, calc_.take_changes());
}

std::vector<std::vector<QString>> OverlayConstructionWidget::row_texts() const {
    std::vector<std::vector<QString>> texts;
    for (size_t index = 0; index < cost_rows_.size(); ++index) {
        const CostRow& row = cost_rows_[index];
        texts.push_back({QString::fromStdString(calc_.lines()[index].name), row.amount->text(),
                         row.box->text(), row.cost->text()});
    }
    return texts;
}

std::vector<QString> OverlayConstructionWidget::footer_texts() const {
    // The summary's labels are null as well when there are no materials, so they must not be read.
    if (!footer_.widget) return {};
    return {footer_.tt->text(), footer_.mu->text(), footer_.total->text()};
}

QString OverlayConstructionWidget::notice_text() const { return notice_ ? notice_->text() : QString(); }

OverlayConstructionWidget* build_overlay_construction(const Json& record,
                                                      std::shared_ptr<api::VardantClient> vardant_client) {
    return new OverlayConstructionWidget(record, std::move(vardant_client));
}

}  // namespace vardant::overlay::item_card
