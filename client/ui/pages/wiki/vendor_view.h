#pragma once
// The detail view of a trade terminal vendor: its position and its offers,
// each opening its item. Built whole in the constructor on the GUI thread.
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

class VendorDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit VendorDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
