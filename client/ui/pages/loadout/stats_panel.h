#pragma once
// The statistics beside the editor: Efficiency, DPS and DPP in a box on top,
// then one group per kind of figure; above them, when the figures cannot be
// calculated, why. GUI thread only.
#include <QString>
#include <QWidget>

#include <map>

#include "client/loadout/loadout_stats.h"

class QLabel;

namespace vardant::ui {

class LoadoutStatsPanel : public QWidget {
    Q_OBJECT
public:
    explicit LoadoutStatsPanel(QWidget* parent = nullptr);
    // Nothing: every value "-" (no evaluation yet).
    void show_stats(const loadout::LoadoutStats* stats);
    // Why no figures can be calculated (plain text); empty hides it.
    void show_problem(const QString& text);
    QLabel* problem_label() const { return problem_; }
    // "Calculating..." while an evaluation takes its time; the figures stay.
    void show_waiting(bool waiting);
    bool is_waiting() const;
    QLabel* waiting_label() const { return waiting_; }
    // The label showing the statistic of that name (tests).
    QLabel* value_label(const QString& name) const;

private:
    std::map<QString, QLabel*> values_;
    QLabel* problem_ = nullptr;
    QLabel* waiting_ = nullptr;
};

}  // namespace vardant::ui
