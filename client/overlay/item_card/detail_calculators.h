#pragma once
// The seam between the item detail card and its calculator widgets (tier
// calculator, construction cost, loadout calculator with its stats panel).
// The card builds them through these slots on their tab's first visit after a
// load; an empty slot leaves the tab on its placeholder. Everything here runs
// on the GUI thread.
//
// Ownership: the widgets returned for the tier and construction tabs and the
// calculator tab become page contents of the card, which deletes them on the
// next load. The stats panel is a top-level window; the card places, shows,
// hides, closes and deletes it.
#include <functional>
#include <memory>

#include <QScrollArea>
#include <QWidget>

#include "client/core/json.h"

namespace vardant {
class AppConfig;
}  // namespace vardant

namespace vardant::api {
class DataClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::overlay::item_card {

// The Calculator tab of a weapon's card.
class CalcTabBase : public QScrollArea {
    Q_OBJECT
public:
    using QScrollArea::QScrollArea;

signals:
    // The bare loadout record the user asked to create; the card relays it.
    void create_loadout(const vardant::Json& loadout);
};

// The floating figures panel beside a card whose Calculator tab is open.
class CalcStatsPanelBase : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The card's height: the panel takes what its content needs within it.
    virtual void set_max_height(int height) { setMaximumHeight(height); }
    // Shows or hides the panel at once (no overlay manager involved).
    virtual void set_wants_visible(bool visible) { setVisible(visible); }
};

struct CalculatorWidgets {
    CalcTabBase* tab = nullptr;
    // Its figures already follow the tab's results; may be null.
    CalcStatsPanelBase* panel = nullptr;
};

using RecordCalculator = std::function<QWidget*(const Json& record, std::shared_ptr<api::VardantClient>)>;
using LoadoutCalculator = std::function<CalculatorWidgets(std::shared_ptr<api::DataClient>,
                                                          const Json& weapon_reference, AppConfig& config)>;

struct DetailCalculators {
    // From the full record of a tierable item, with the web-service client (may be null).
    RecordCalculator tiers;
    // From the full record of a blueprint.
    RecordCalculator construction;
    // From the entity reference of a weapon (not its record).
    LoadoutCalculator calculator;
};

// The program's calculators.
DetailCalculators default_detail_calculators();

}  // namespace vardant::overlay::item_card
