#pragma once
// The "Tiers" calculator of the tierable item views: ten tier buttons, the
// materials of the selected tier with their TT, amount, markup and cost, and
// the sums of that tier and of all tiers up to it. Markups are the user's own
// (custom, kept per family, tier and row in the tier store), the exchange's
// averages (market) or the user's inventory markups (inventory).
//
// GUI thread. Workers: "tier-market" and "tier-inventory" fetch the sources,
// "tier-mu-load" reads the store while signed in (the controls stay disabled
// until it arrives), "tier-mu-save" writes the account copy. Workers hold
// copies of what they use and post back through the view's guard, so a late
// answer for a calculator that is gone is dropped. A save pending when the
// calculator goes is done at once.
#include <QFrame>
#include <QString>
#include <QTimer>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/data/cost_calculators.h"
#include "client/data/wiki_tiers.h"
#include "client/ui/pages/wiki/tier_calculator_widget.h"
#include "client/ui/pages/wiki/wiki_timing.h"

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace vardant::api {
class VardantClient;
}

namespace vardant::ui {

class TiersWidget : public TierCalculatorWidget {
    Q_OBJECT
public:
    static constexpr int TIER_BTN_SIZE = 32;

    TiersWidget(const Json& tiers_data, std::string entity_type = "Weapon",
                std::shared_ptr<api::VardantClient> vardant_client = nullptr, WikiTiming timing = {},
                QWidget* parent = nullptr);

    // What the user sees, for tests and the view dump.
    QLabel* notice() const { return notice_; }
    QFrame* summary_card() const { return summary_card_; }
    // Null when the tier shows no table.
    QTableWidget* table() const { return table_; }
    QDoubleSpinBox* markup_box(int row) const { return boxes_.at(static_cast<size_t>(row)); }
    // Cells of each row: name, TT, amount, markup, cost.
    std::vector<std::vector<QString>> row_texts() const;
    // Label, TT, MU and Total of "Current Tier" (0) and "Up To Tier N" (1).
    std::vector<QString> summary_texts(int index) const;
    // The text shown instead of a table, empty with a table.
    QString no_data_text() const;

private:
    struct SummaryRow {
        QLabel* label = nullptr;
        QLabel* tt = nullptr;
        QLabel* mu = nullptr;
        QLabel* total = nullptr;
    };

    void build();
    QWidget* make_summary_row(SummaryRow& row, const QString& label);
    void style_buttons();
    void show_tier();
    void recalculate() override;
    void update_controls() override;
    void show_selected_tier() override;

    QLabel* notice_ = nullptr;
    QWidget* area_ = nullptr;
    QVBoxLayout* area_layout_ = nullptr;
    QLabel* no_data_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::vector<QDoubleSpinBox*> boxes_;
    QFrame* summary_card_ = nullptr;
    std::array<SummaryRow, 2> summary_{};
};

}  // namespace vardant::ui
