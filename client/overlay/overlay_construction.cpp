/*
 * Shows a construction's materials as cost rows with an editable markup each, and keeps the totals
 * and the saved markups in step with the edits. Saved markups arrive through apply_store, either
 * at once or from a loading thread when the client is signed in. An edit goes to
 * on_markup_changed, which recalculates immediately and starts a timer whose end writes the
 * changes. row_markups_ is keyed by row index for the sums, while changed_ is keyed by material
 * name for saving.
 */
#include "client/overlay/overlay_construction.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/vardant_client.h"
#include "client/core/thread.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/overlay/calc_palette.h"
#include "client/overlay/community_card.h"

namespace vardant::overlay {

namespace dov = detail_overlay;

namespace {

bool signed_in(const std::shared_ptr<api::VardantClient>& client) {
    return client && client->is_authenticated();
}

}  // namespace

OverlayConstructionWidget::OverlayConstructionWidget(const Json& record,
                                                     std::shared_ptr<api::VardantClient> vardant_client,
                                                     CostCalcTiming timing, QWidget* parent)
    : QWidget(parent),
      client_(std::move(vardant_client)),
      lines_(data::material_lines(data::deep_get(record, "Materials"))) {
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QLatin1String(dov::CLEAR_BACKGROUND_STYLE));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(1);
    // Without materials only the notice exists: no rows, no footer and no timer connection. The
    // other methods therefore have to cope with an empty cost_rows_ and a null footer widget.
    if (lines_.empty()) {
        notice_ = cost_notice(QStringLiteral("No material data"));
        layout->addWidget(notice_);
        return;
    }
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(timing.save_debounce);
    connect(&save_timer_, &QTimer::timeout, this, [this] { persist_markups(); });

    layout->addWidget(cost_header(QStringLiteral("Ingredient")));
    layout->addWidget(cost_divider());
    for (size_t index = 0; index < lines_.size(); ++index) {
        // Each handler captures its own row index, which stays valid because lines_ is not changed
        // after construction.
        const int at = static_cast<int>(index);
        CostRow row = make_cost_row(lines_[index].name,
                                    QString::fromStdString(data::fmt_int(lines_[index].amount)), 100.0);
        connect(row.box, &QDoubleSpinBox::valueChanged, this,
                [this, at](double value) { on_markup_changed(at, value); });
        layout->addWidget(row.widget);
        cost_rows_.push_back(row);
    }
    layout->addWidget(cost_divider());
    footer_ = make_cost_summary(QStringLiteral("Total"));
    layout->addWidget(footer_.widget);
    layout->addStretch(1);

    if (signed_in(client_)) {
        // The account may take the client's whole time-out: never on the GUI thread.
        store_loaded_ = false;
        // The boxes stay locked until the saved values are in, so a late answer cannot overwrite
        // something just typed.
        for (const CostRow& row : cost_rows_) row.box->setEnabled(false);
        // The thread shares ownership of the client, but holds the widget only through a QPointer,
        // as the widget may be closed before the answer comes. Widget members are touched only in
        // the function posted to the GUI thread.
        start_thread(
            "bp-mu-load",
            [client = client_, self = QPointer<OverlayConstructionWidget>(this)] {
                data::BlueprintMarkups saved = data::load_bp_store(client.get());
                post_to_gui(self, [saved = std::move(saved)](OverlayConstructionWidget& widget) {
                    widget.store_loaded_ = true;
                    for (const CostRow& row : widget.cost_rows_) row.box->setEnabled(true);
                    widget.apply_store(saved);
                });
            },
            true);
    } else {
        apply_store(data::load_bp_store(nullptr));
    }
    // While the account is still loading, this fills the costs and the footer with every markup at
    // 100.
    recalculate();
}

// A running timer means edits not yet written, so closing within the delay still saves them.
OverlayConstructionWidget::~OverlayConstructionWidget() {
    if (save_timer_.isActive()) persist_markups();
}

// Matching is by name, so two lines of the same material get the same saved markup. A value of 100
// is skipped because rows already start there. Nothing is put into changed_, so loaded values are
// not queued for saving.
void OverlayConstructionWidget::apply_store(const data::BlueprintMarkups& saved) {
    for (size_t index = 0; index < lines_.size(); ++index) {
        const auto found = saved.find(lines_[index].name);
        if (found == saved.end() || found->second == 100.0) continue;
        row_markups_[static_cast<int>(index)] = found->second;
        show_overlay_markup(cost_rows_[index].box, found->second);
    }
    recalculate();
}

void OverlayConstructionWidget::on_markup_changed(int row, double value) {
    if (row < 0 || static_cast<size_t>(row) >= lines_.size()) return;
    row_markups_[row] = value;
    changed_[lines_[static_cast<size_t>(row)].name] = value;
    recalculate();
    // Starting a running timer begins its delay anew, so a burst of edits ends in one save.
    save_timer_.start();
}

// A row without an entry in row_markups_ counts at 100. The footer is computed from the same map,
// so it follows the same edits as the rows.
void OverlayConstructionWidget::recalculate() {
    if (cost_rows_.empty()) return;
    for (size_t index = 0; index < lines_.size(); ++index) {
        const auto found = row_markups_.find(static_cast<int>(index));
        const double markup = found != row_markups_.end() ? found->second : 100.0;
        cost_rows_[index].cost->setText(QString::fromStdString(data::_fmt_ped(lines_[index].cost(markup))));
    }
    const data::ConstructionTotals totals = data::construction_totals(lines_, row_markups_);
    footer_.show(totals.tt, totals.total);
}

// Also called directly by the destructor, hence the stop. Only names edited since the last save
// are handed over; the clear gives the moved-from map a known empty state for the next edits.
void OverlayConstructionWidget::persist_markups() {
    save_timer_.stop();
    data::BlueprintChanges changes = std::move(changed_);
    changed_.clear();
    data::save_bp_store_copies(client_, std::move(changes));
}

std::vector<std::vector<QString>> OverlayConstructionWidget::row_texts() const {
    std::vector<std::vector<QString>> texts;
    for (size_t index = 0; index < cost_rows_.size(); ++index) {
        const CostRow& row = cost_rows_[index];
        texts.push_back({QString::fromStdString(lines_[index].name), row.amount->text(), row.box->text(),
                         row.cost->text()});
    }
    return texts;
}

std::vector<QString> OverlayConstructionWidget::footer_texts() const {
    if (!footer_.widget) return {};
    return {footer_.tt->text(), footer_.mu->text(), footer_.total->text()};
}

QString OverlayConstructionWidget::notice_text() const { return notice_ ? notice_->text() : QString(); }

// The widget has no parent yet, so the caller must place it in a layout or delete it.
OverlayConstructionWidget* _build_overlay_construction(const Json& record,
                                                       std::shared_ptr<api::VardantClient> vardant_client) {
    return new OverlayConstructionWidget(record, std::move(vardant_client));
}

}  // namespace vardant::overlay
