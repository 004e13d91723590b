/*
 * Drives a tier calculator without drawing it: clicks, markup edits and fetched data go into
 * calc_, and the hooks of the derived class then show the result. A change to a markup or a source
 * also starts the save timer, while a change of tier does not. Results from workers come back
 * through a guarded pointer and run on the GUI thread. The derived constructor has to create its
 * buttons before it calls fetch_sources(), since the answers lead to update_controls().
 */
#include "client/ui/pages/wiki/tier_calculator_widget.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <nlohmann/json.hpp>
#include <utility>

#include "client/api/vardant_client.h"
#include "client/data/markup_stores.h"
#include "client/ui/gui_post.h"
#include "client/ui/worker_fetch.h"

namespace vardant::ui {

using data::MarkupSource;

TierCalculatorWidget::TierCalculatorWidget(const Json& tiers, std::string family,
                                           std::shared_ptr<api::VardantClient> client,
                                           std::chrono::milliseconds save_debounce, QWidget* parent)
    : QWidget(parent), calc_(tiers, std::move(family)), client_(std::move(client)) {
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(save_debounce);
    connect(&save_timer_, &QTimer::timeout, this, [this] { save_markups(); });

    // The hooks are pure virtual and the derived part does not exist yet, so neither branch calls
    // them directly. The worker's answer is posted and handled later; the direct read leaves the
    // first display to the derived constructor.
    if (data::stores_on_account(client_)) {
        // The account may take the client's whole time-out: never on the GUI thread.
        calc_.begin_store_load();
        fetch_then_post(
            "tier-mu-load", QPointer<TierCalculatorWidget>(this),
            [client = client_] { return data::read_tier_store(client.get()); },
            [](TierCalculatorWidget& widget, Json document) {
                // The store goes in first, because the controls and the costs are both worked out
                // from what calc_ holds.
                widget.calc_.load_store(document);
                widget.update_controls();
                widget.recalculate();
            });
    } else {
        calc_.load_store(data::read_tier_store(nullptr));
    }
}

// A running timer means a change has not been saved yet. The derived part is already destroyed
// here, so this path must not reach a virtual hook; save_markups() calls none.
TierCalculatorWidget::~TierCalculatorWidget() {
    if (save_timer_.isActive()) save_markups();
}

// Tier N sits in slot N - 1, so tier 1 is slot 0, which is how tier_button() finds it. Tiers
// without data still get a disabled button, so no slot stays null.
void TierCalculatorWidget::add_tier_buttons(QHBoxLayout* layout, int size) {
    for (int tier = 1; tier <= data::MAX_TIERS; ++tier) {
        auto* button = new QPushButton(QString::number(tier));
        button->setFixedSize(size, size);
        const bool known = calc_.has_tier(tier);
        button->setEnabled(known);
        if (known) button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, tier] { select_tier(tier); });
        tier_buttons_[static_cast<size_t>(tier - 1)] = button;
        layout->addWidget(button);
    }
}

void TierCalculatorWidget::add_source_buttons(QHBoxLayout* layout, int height) {
    const auto add = [this, layout, height](const QString& text, MarkupSource source) {
        auto* button = new QPushButton(text);
        button->setFixedHeight(height);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, source] { choose_source(source); });
        layout->addWidget(button);
        return button;
    };
    custom_button_ = add(QStringLiteral("Custom"), MarkupSource::custom);
    market_button_ = add(QStringLiteral("Market"), MarkupSource::market);
    inventory_button_ = add(QStringLiteral("Inventory"), MarkupSource::inventory);
}

// Custom leaves the switch and shares the final return, which also covers a value outside the
// enum. The result is null until add_source_buttons() has run.
QPushButton* TierCalculatorWidget::source_button(MarkupSource source) const {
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

void TierCalculatorWidget::on_markup_changed(int row, double value) {
    // When calc_ does not accept the change, nothing is recalculated and no save is scheduled.
    if (!calc_.set_markup(row, value)) return;
    recalculate();
    // Starting a running timer begins its interval again, so a burst of edits ends in one save
    // after the last of them.
    save_timer_.start();
}

void TierCalculatorWidget::select_tier(int tier) {
    if (!calc_.select(tier)) return;
    show_selected_tier();
}

void TierCalculatorWidget::choose_source(MarkupSource source) {
    if (!calc_.choose_source(source)) return;
    // Controls come before costs, since the new source decides whether the markup boxes can be
    // edited.
    update_controls();
    recalculate();
    save_timer_.start();
}

void TierCalculatorWidget::fetch_sources() {
    const QPointer<TierCalculatorWidget> self(this);
    data::start_source_fetches(
        client_,
        [self](data::MarkupSources fetched) {
            // The inner lambda is mutable so that the fetched data can be moved on; captures of a
            // plain lambda are const and would be copied.
            post_to_gui(self, [fetched = std::move(fetched)](TierCalculatorWidget& widget) mutable {
                widget.take_market(std::move(fetched));
            });
        },
        [self](data::MarkupSources fetched) {
            post_to_gui(self, [fetched = std::move(fetched)](TierCalculatorWidget& widget) mutable {
                widget.take_inventory(std::move(fetched));
            });
        });
}

void TierCalculatorWidget::take_market(data::MarkupSources fetched) {
    const bool shown_changes = calc_.take_market(std::move(fetched));
    // Controls are refreshed even when the shown figures stay the same, because the arrival can
    // make a source available that is not the selected one.
    update_controls();
    if (shown_changes) recalculate();
}

void TierCalculatorWidget::take_inventory(data::MarkupSources fetched) {
    const bool shown_changes = calc_.take_inventory(std::move(fetched));
    update_controls();
    if (shown_changes) recalculate();
}

void TierCalculatorWidget::save_markups() {
    // Stopping the timer first keeps a save made ahead of time from being followed by a second one
    // when the interval runs out.
    save_timer_.stop();
    data::save_tier_store(client_, calc_.take_changes());
}

}  // namespace vardant::ui
