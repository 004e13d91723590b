#pragma once
// Tab 1 of the Skills page: every profession's level from the held values, as
// cards or a table, filtered by one skill; a card or row leads to the skills
// of a profession. GUI thread only.
#include "client/ui/pages/skills/card_list_tab.h"

namespace vardant::ui {

class ProfessionsTab : public CardListTab {
    Q_OBJECT
public:
    explicit ProfessionsTab(SkillsPage& page);

protected:
    void populate_grid() override;
    void populate_table() override;
};

}  // namespace vardant::ui
