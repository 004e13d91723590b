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

    QString _prof_name;
    QLabel* _level_line = nullptr;
    QLabel* _level_value = nullptr;
    QLabel* _weight_label = nullptr;
    QProgressBar* _bar = nullptr;

signals:
    void clicked(const QString& prof_name);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace vardant::ui
