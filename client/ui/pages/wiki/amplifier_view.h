#pragma once
// The weapon amplifier's detail view: headline efficiency, DPS and DPP,
// performance, economy, properties, damage and effects cards, the tier
// calculator ("Weapon" family) and the acquisition and usage cards. GUI thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class AmplifierDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit AmplifierDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
