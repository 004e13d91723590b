#pragma once
// The pet's detail view: headline rarity and training, the properties card
// with nutrio in PED, the effects with what unlocking them costs, then
// acquisition and usage. GUI thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class PetDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit PetDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
