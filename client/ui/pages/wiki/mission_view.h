#pragma once
// The detail view of one mission: its chain, event, cooldown, steps,
// rewards and the missions it depends on or unlocks. Built whole in the
// constructor on the GUI thread.
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

class MissionDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit MissionDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
