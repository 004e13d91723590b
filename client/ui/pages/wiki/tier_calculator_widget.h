#pragma once
// What the wiki's and the item card's tier calculators share: the calculator
// state, what a click on a tier, a source or a markup box does, the tier store
// read off the GUI thread while signed in, the market and inventory sources
// fetched once, and the debounced save. Each calculator builds and styles its
// own look through the hooks below.
//
// GUI thread. Workers: "tier-mu-load" reads the store while signed in (the
// markup boxes and source buttons stay disabled until it arrives),
// "tier-market" and "tier-inventory" fetch the two sources, and "tier-mu-save"
// sends a save to the account. Each holds its own copies and posts back only
// while the widget exists. A save still pending when the widget goes is made
// at once.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "client/core/json.h"
#include "client/data/cost_calculators.h"
#include "client/data/wiki_tiers.h"

class QHBoxLayout;
class QPushButton;

namespace vardant::api {
class VardantClient;
}

namespace vardant::ui {

class TierCalculatorWidget : public QWidget {
public:
    ~TierCalculatorWidget() override;

    int selected_tier() const { return calc_.selected(); }
    data::MarkupSource source() const { return calc_.source(); }
    bool store_loaded() const { return calc_.store_loaded(); }
    QPushButton* tier_button(int tier) const { return tier_buttons_.at(static_cast<size_t>(tier - 1)); }
    QPushButton* source_button(data::MarkupSource source) const;

    // A click on an enabled tier button or a source button.
    void select_tier(int tier);
    void choose_source(data::MarkupSource source);

protected:
    // Starts reading the tier store: on a worker while signed in, else at once.
    TierCalculatorWidget(const Json& tiers, std::string family, std::shared_ptr<api::VardantClient> client,
                         std::chrono::milliseconds save_debounce, QWidget* parent);

    // Fetches the market and inventory sources; the last step of a
    // calculator's construction, once its controls exist.
    void fetch_sources();
    // One square button per tier, enabled for the tiers with data, into `layout`.
    void add_tier_buttons(QHBoxLayout* layout, int size);
    // The Custom, Market and Inventory buttons, `height` high, into `layout`.
    void add_source_buttons(QHBoxLayout* layout, int height);
    void on_markup_changed(int row, double value);

    // Enabled state and look of the source buttons and markup boxes.
    virtual void update_controls() = 0;
    // Costs and sums of the shown rows.
    virtual void recalculate() = 0;
    // A new tier is selected: restyle the tier buttons, show its materials.
    virtual void show_selected_tier() = 0;

    data::TierCalculator calc_;

private:
    void take_market(data::MarkupSources fetched);
    void take_inventory(data::MarkupSources fetched);
    void save_markups();

    std::shared_ptr<api::VardantClient> client_;
    std::array<QPushButton*, data::MAX_TIERS> tier_buttons_{};
    QPushButton* custom_button_ = nullptr;
    QPushButton* market_button_ = nullptr;
    QPushButton* inventory_button_ = nullptr;
    QTimer save_timer_;
};

}  // namespace vardant::ui
