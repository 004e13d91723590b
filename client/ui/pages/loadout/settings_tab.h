#pragma once
// The Settings tab of the loadout editor: the profession levels and the
// bonus stats the calculation takes in. changed() says that one was edited;
// the page decides what follows. GUI thread only.
#include <QString>
#include <QWidget>

#include <map>

#include "client/core/json.h"

class QDoubleSpinBox;
class QSpinBox;

namespace vardant::ui {

class LoadoutSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit LoadoutSettingsTab(QWidget* parent = nullptr);

    // The record's Properties: the bonus stats.
    Json properties_json() const;
    // The record's Skill: the profession levels.
    Json skill_json() const;
    // The levels (missing: 200) and the bonus stats (missing: 0) from the record.
    void show_record(const Json& record);

signals:
    void changed();

private:
    std::map<QString, QSpinBox*> skills_;
    std::map<QString, QDoubleSpinBox*> bonuses_;
};

}  // namespace vardant::ui
