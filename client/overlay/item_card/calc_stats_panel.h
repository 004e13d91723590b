#pragma once
// The floating panel beside a weapon's detail card that shows the figures
// and active effects of the latest evaluation of its calculator. A window of
// its own that the card creates, places, shows, hides and closes; it never
// asks the overlay manager. GUI thread only.
#include <map>
#include <string>

#include <QString>
#include <QWidget>

#include "client/loadout/loadout_stats.h"
#include "client/overlay/item_card/detail_calculators.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vardant {
class AppConfig;
}

namespace vardant::overlay::item_card {

// A signed figure: its sign, then format_fixed(|v|, decimals); zero is "+".
std::string signed_fixed(double value, int decimals);
// An effect's value text: "mult" as a signed percentage with one decimal,
// anything else signed with two.
std::string effect_value_text(const Json& effect);
// The figure rows' texts by row label, as update_stats writes them.
std::map<QString, QString> stats_panel_values(const loadout::LoadoutStats& stats);

class CalcStatsPanel : public CalcStatsPanelBase {
    Q_OBJECT
public:
    // The window opacity is the config's overlay_opacity, read once here.
    explicit CalcStatsPanel(const AppConfig& config, QWidget* parent = nullptr);

    void update_stats(const loadout::LoadoutStats& stats);
    void set_max_height(int h) override;
    void set_wants_visible(bool visible) override;

    // The value label of a figure row ("Total Damage", "DPS", ...).
    QLabel* value_label(const QString& row_label) const;
    // The effects block's rows: (name, value) labels; "None" is a single name.
    QWidget* effects_block() const { return effects_; }
    QScrollArea* body() const { return body_; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void update_effects(const Json& effects);
    void fit_to_content();

    QScrollArea* body_;
    QWidget* content_;
    QWidget* effects_;
    QVBoxLayout* effects_layout_;
    std::map<QString, QLabel*> values_;
    int max_height_ = QWIDGETSIZE_MAX;
};

}  // namespace vardant::overlay::item_card
