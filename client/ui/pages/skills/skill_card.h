#pragma once
// One skill of the Skills tab's grid: name, badges, rank, points and a
// progress bar. A single left click asks for the professions of the skill
// once the double-click interval has passed without a second click; a
// double-click instead opens the points editor. GUI thread only.
#include <QFrame>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "client/skills/skill_calculations.h"

class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;

namespace vardant::ui {

class SkillCard : public QFrame {
    Q_OBJECT
public:
    // `progress` in percent; `weight` the text after "w:" when given.
    SkillCard(const QString& skill_name, double points, const QString& rank, double progress,
              const std::vector<skills::Badge>& badges, bool dimmed = false,
              std::optional<QString> weight = std::nullopt, QWidget* parent = nullptr);

    // New figures on the same card: points, rank, progress, dimming and the
    // weight. A click still pending is dropped, as it was with the card a
    // grid rebuild threw away.
    void show_figures(double points, const QString& rank, double progress, bool dimmed,
                      const std::optional<QString>& weight);

    void start_editing();
    bool is_editing() const { return editing_; }

    QString skill_name_;
    std::vector<skills::Badge> badges_;
    double points_;
    bool editing_ = false;
    QLabel* points_label_ = nullptr;
    QDoubleSpinBox* editor_ = nullptr;  // made on the first edit
    QProgressBar* bar_ = nullptr;
    QLabel* rank_label_ = nullptr;
    QLabel* weight_label_ = nullptr;
    QTimer click_timer_;

signals:
    void clicked(const QString& skill_name);
    void value_edited(const QString& skill_name, double value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish_editing();

    QHBoxLayout* info_row_ = nullptr;
};

}  // namespace vardant::ui
