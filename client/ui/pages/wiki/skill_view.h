#pragma once
// The detail view of a skill: skill points per health point, visibility,
// the professions it counts towards and those whose levels unlock it; rows
// open those professions. Built whole in the constructor on the GUI thread.
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

class SkillDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit SkillDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
};

}  // namespace vardant::ui
