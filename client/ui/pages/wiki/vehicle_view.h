#pragma once
// The vehicle's detail view: headline speed, passengers and structural
// integrity, general, vehicle, economy and defence cards, then acquisition
// and usage. GUI thread.
#include "client/ui/pages/wiki/item_view_layout.h"

namespace vardant::ui {

class VehicleDetailView : public ItemDetailView {
    Q_OBJECT
public:
    explicit VehicleDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
