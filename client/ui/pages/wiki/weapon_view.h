#pragma once
// The weapon's detail view: headline efficiency, DPS and DPP, the
// performance, economy, properties, skilling, mindforce, damage and effects
// cards, the tier calculator ("Weapon" family; none for limited weapons) and
// the acquisition and usage cards. GUI thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class StatRow;

class WeaponDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit WeaponDetailView(DetailViewArgs args, QWidget* parent = nullptr);

    // The "Reload" row, which a left press turns into "Uses/min" and back.
    StatRow* reload_row() const { return reload_row_; }

private:
    void build();
    void toggle_reload();

    StatRow* reload_row_ = nullptr;
    bool showing_uses_ = false;
};

}  // namespace vardant::ui
