#pragma once
// The armor set's detail view: headline defence and absorption, the defence
// breakdown, economy and set effects cards, the set's pieces, the tier
// calculator ("ArmorSet" family) and the acquisition and usage cards. GUI
// thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class ArmorSetDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit ArmorSetDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
