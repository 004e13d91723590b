#pragma once
// The blueprint view's construction calculator: one row per ingredient with
// its amount, TT, markup and cost, and a footer with the TT, markup and total
// cost of one craft. Markups are kept per material name in the blueprint
// store, so a markup set here applies to that material in every blueprint.
//
// GUI thread. Signed in, the store is read on "bp-mu-load" (the spin boxes
// stay disabled until it arrives) and saved on "bp-mu-save"; signed out both
// happen here. A save waits for the last of a burst of changes; one pending
// when the calculator goes is done at once.
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/data/blueprint_costs.h"
#include "client/data/cost_calculators.h"
#include "client/data/markup_stores.h"
#include "client/ui/pages/wiki/wiki_timing.h"

class QDoubleSpinBox;
class QLabel;
class QTableWidget;

namespace vardant::api {
class VardantClient;
}

namespace vardant::ui {

class MaterialsWidget : public QWidget {
    Q_OBJECT
public:
    explicit MaterialsWidget(const Json& materials,
                             std::shared_ptr<api::VardantClient> vardant_client = nullptr,
                             WikiTiming timing = {}, QWidget* parent = nullptr);
    ~MaterialsWidget() override;

    void on_markup_changed(int index, double value);
    // The store as name → markup (blocking on the account while signed in).
    data::BlueprintMarkups load_all_markups();
    void persist_markups();
    void recalculate();

    bool store_loaded() const { return calc_.store_loaded(); }
    // Null without materials.
    QTableWidget* table() const { return table_; }
    QDoubleSpinBox* markup_box(int row) const { return boxes_.at(static_cast<size_t>(row)); }
    // Cells of each row: ingredient, amount, TT, markup, cost.
    std::vector<std::vector<QString>> row_texts() const;
    // TT, MU and Total of the footer.
    std::vector<QString> footer_texts() const;

private:
    void apply_store(const data::BlueprintMarkups& stored);
    void set_boxes_enabled(bool enabled);

    std::shared_ptr<api::VardantClient> client_;
    data::ConstructionCalculator calc_;
    QTableWidget* table_ = nullptr;
    std::vector<QDoubleSpinBox*> boxes_;
    QLabel* footer_tt_ = nullptr;
    QLabel* footer_mu_ = nullptr;
    QLabel* footer_total_ = nullptr;
    QTimer save_timer_;
};

}  // namespace vardant::ui
