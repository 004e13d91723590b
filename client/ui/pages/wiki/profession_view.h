#pragma once
// The detail view of a profession: the skills that make it up with their
// weights and shares, and the skills it unlocks; rows open those skills.
// Built whole in the constructor on the GUI thread.
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

class ProfessionDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit ProfessionDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
