#pragma once
// The blueprint's detail view: headline cost and level, general and skill
// cards with linked book, product and profession, the construction
// calculator, acquisition and usage, and the blueprints a craft can drop.
// GUI thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class BlueprintDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit BlueprintDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
