#pragma once
// One profession of the Professions tab's grid: name, "Level n", the level
// with two decimals and the fraction of the next level as a bar. GUI thread only.
#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;

namespace vardant::ui {

class ProfessionCard : public QFrame {
    Q_OBJECT
public:
    // `skill_count` and `category` are accepted and not shown.
    ProfessionCard(const QString& prof_name, double level, int skill_count, const QString& category = {},
                   std::optional<QString> weight = std::nullopt, QWidget* parent = nullptr);

    QString prof_name_;
    QLabel* level_line_ = nullptr;
    QLabel* level_value_ = nullptr;
    QLabel* weight_label_ = nullptr;
    QProgressBar* bar_ = nullptr;

signals:
    void clicked(const QString& prof_name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vardant::ui
