#pragma once
// Tab 2 of the Skills page: the history of the user's skill values from the
// account, for one skill or all, over a period. GUI thread only; each request
// runs on a daemon thread and comes back by a queued call.
#include <QWidget>

#include <optional>

#include "client/core/json.h"

namespace vardant {
class Clock;
}  // namespace vardant

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vardant::ui {

class SkillsPage;

class ProgressionTab : public QWidget {
    Q_OBJECT
public:
    ProgressionTab(SkillsPage& page, const Clock& clock);

    // "All" and the skill names; the change signal blocked.
    void fill_skills(const QStringList& names);
    void load_progression();
    void on_progression_loaded(const std::optional<Json>& entries);

    QComboBox* period_combo_ = nullptr;
    QComboBox* skill_combo_ = nullptr;
    QPushButton* load_button_ = nullptr;
    QLabel* status_label_ = nullptr;
    QTableWidget* table_ = nullptr;

private:
    SkillsPage& page_;
    const Clock& clock_;
};

}  // namespace vardant::ui
