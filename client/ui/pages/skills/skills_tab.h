#pragma once
// Tab 0 of the Skills page: the skill cards (or a table) of the shown skills,
// sorted and filtered by one profession; cards and rows lead to the
// professions of a skill, and their points can be corrected. GUI thread only.
#include <QTimer>

#include "client/ui/pages/skills/card_list_tab.h"

class QTableWidgetItem;

namespace vardant::ui {

class SkillsTab : public CardListTab {
    Q_OBJECT
public:
    explicit SkillsTab(SkillsPage& page);

    // A row's click acts once the double-click interval passed without a second click.
    QTimer row_click_timer_;
    QString pending_row_skill_;

protected:
    void populate_grid() override;
    void populate_table() override;

private:
    void on_cell_double_clicked(int row, int column);
    void on_item_changed(QTableWidgetItem* item);
};

}  // namespace vardant::ui
