#pragma once
// The detail card's Construction Cost: a blueprint's ingredients with their
// amounts, a markup per row and the cost of one construction in TT, markup
// and total. Markups are kept per material name in the blueprint markup
// store the wiki shares, so a markup set here holds in every blueprint.
//
// GUI thread. Workers: "bp-mu-load" reads the store while signed in (the
// markup boxes stay disabled until it arrives) and "bp-mu-save" sends a save
// to the account. A save touches only the names changed here; one still
// pending when the widget goes is made at once (the file here, the account
// on its thread).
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
#include "client/overlay/item_card/overlay_cost_rows.h"

class QDoubleSpinBox;
class QLabel;

namespace vardant::api {
class VardantClient;
}

namespace vardant::overlay::item_card {

class OverlayConstructionWidget : public QWidget {
    Q_OBJECT
public:
    OverlayConstructionWidget(const Json& record,
                              std::shared_ptr<api::VardantClient> vardant_client = nullptr,
                              CostCalcTiming timing = {}, QWidget* parent = nullptr);
    ~OverlayConstructionWidget() override;

    // What the user sees, for tests and shots.
    bool store_loaded() const { return calc_.store_loaded(); }
    int row_count() const { return static_cast<int>(calc_.lines().size()); }
    QDoubleSpinBox* markup_box(int row) const { return cost_rows_.at(static_cast<size_t>(row)).box; }
    // Name, amount, markup box and cost of each row.
    std::vector<std::vector<QString>> row_texts() const;
    // TT, MU and Total; empty without materials.
    std::vector<QString> footer_texts() const;
    // "No material data" without materials, else empty.
    QString notice_text() const;

private:
    void apply_store(const data::BlueprintMarkups& saved);
    void on_markup_changed(int row, double value);
    void recalculate();
    void persist_markups();

    std::shared_ptr<api::VardantClient> client_;
    data::ConstructionCalculator calc_;

    QLabel* notice_ = nullptr;
    std::vector<CostRow> cost_rows_;
    CostSummary footer_;
    QTimer save_timer_;
};

// The Construction Cost tab's content for a blueprint's full record.
OverlayConstructionWidget* build_overlay_construction(const Json& record,
                                                      std::shared_ptr<api::VardantClient> vardant_client);

}  // namespace vardant::overlay::item_card
