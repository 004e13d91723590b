#pragma once
// The detail card's Tier Calculator: ten tier buttons, the markup source
// (the user's own values, the exchange's averages or the user's inventory
// markups), the selected tier's materials with amount, markup and cost, and
// the sums of that tier and of every tier up to it. The user's markups and
// the chosen source live in the tier markup store the wiki shares, under
// the record's Type as family.
//
// GUI thread. Workers: "tier-mu-load" reads the store while signed in (the
// markup boxes and source buttons stay disabled until it arrives),
// "tier-market" and "tier-inventory" fetch the two sources once, and
// "tier-mu-save" sends a save to the account. Each holds its own copies and
// posts back only while the widget exists. A save touches only the cells and
// the source changed here; one still pending when the widget goes is made at
// once (the file here, the account on its thread).
#include <QTimer>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/data/cost_calculators.h"
#include "client/data/wiki_tiers.h"
#include "client/overlay/item_card/overlay_cost_rows.h"
#include "client/ui/pages/wiki/tier_calculator_widget.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace vardant::api {
class VardantClient;
}

namespace vardant::overlay::item_card {

class OverlayTiersWidget : public ui::TierCalculatorWidget {
    Q_OBJECT
public:
    OverlayTiersWidget(const Json& record, std::shared_ptr<api::VardantClient> vardant_client = nullptr,
                       CostCalcTiming timing = {}, QWidget* parent = nullptr);

    // What the user sees, for tests and shots.
    const std::string& family() const { return calc_.family(); }
    int row_count() const { return static_cast<int>(calc_.rows().size()); }
    QDoubleSpinBox* markup_box(int row) const { return cost_rows_.at(static_cast<size_t>(row)).box; }
    // Name, amount, markup box and cost of each row.
    std::vector<std::vector<QString>> row_texts() const;
    // Label, TT, MU and Total of the tier (0) and of "Up to" (1).
    std::vector<QString> summary_texts(int index) const;
    bool footer_visible() const;
    // The text that stands in for the rows; empty while rows show.
    QString notice_text() const;

private:
    void build();
    QWidget* button_row();
    QWidget* source_row();
    void style_tier_buttons();
    void update_controls() override;
    void show_materials();
    void recalculate() override;
    void show_selected_tier() override;

    QVBoxLayout* materials_layout_ = nullptr;
    QLabel* notice_ = nullptr;
    std::vector<CostRow> cost_rows_;
    QWidget* footer_ = nullptr;
    std::array<CostSummary, 2> summaries_{};
};

// The Tier Calculator tab's content for a tierable item's full record.
OverlayTiersWidget* build_overlay_tiers(const Json& record,
                                        std::shared_ptr<api::VardantClient> vardant_client);

}  // namespace vardant::overlay::item_card
