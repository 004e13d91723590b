#pragma once
// What the weapon, armor and healing tabs of the loadout editor share: the
// set bar on top, the rows of a gear name with its markup box (shown only
// for a limited item on a shown row), a row of a markup alone, and the group
// of enhancer counts. A tab shows and builds its section of the record;
// changed() says that a figure the calculator reads was edited, and the page
// decides what follows. GUI thread only.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <initializer_list>
#include <map>
#include <vector>

#include "client/core/json.h"

class QDoubleSpinBox;
class QSpinBox;
class QVBoxLayout;

namespace vardant::ui {

class FuzzyLineEdit;
class LoadoutSetBar;

class LoadoutGearTab : public QWidget {
    Q_OBJECT
public:
    // The section of the record's sets and gear: "Weapon", "Armor" or "Healing".
    const QString& section() const { return section_; }
    LoadoutSetBar* set_bar() const { return set_bar_; }
    // The row of that key on this tab; null for another key.
    FuzzyLineEdit* field(const QString& key) const;
    QDoubleSpinBox* markup_box(const QString& key) const;
    QWidget* markup_container(const QString& key) const;
    QWidget* row(const QString& key) const;

    // The section's gear names from the record (a missing name: empty).
    virtual void show_names(const Json& record) = 0;
    // The section's enhancer counts from the record (a missing count: 0).
    void show_enhancers(const Json& record);
    // Each row's markup box shown or hidden for the name in its field.
    void update_markups();

signals:
    void changed();

protected:
    LoadoutGearTab(QString section, std::chrono::milliseconds suggestion_hide, QWidget* parent);

    QVBoxLayout* tab_layout() const { return layout_; }
    void add_gear_row(const QString& label, const QString& placeholder, const QString& key,
                      bool indented = false);
    // A row of a markup box alone, hidden until the tab shows it.
    void add_markup_row(const QString& label, const QString& key);
    void add_enhancers(const QStringList& names);
    // The name at `path` of the record into the field of `key`.
    void show_name(const Json& record, const char* key, std::initializer_list<std::string_view> path);
    // The enhancer counts by name, in the group's order.
    Json enhancers_json() const;
    // The markup box of `key` shown only for a limited item named on a shown
    // row; an unlimited item's markup goes back to 100 %.
    void update_markup(const QString& key, const QString& text);
    // After the tab's own rule for an edited name, before changed().
    virtual void on_name_edited(const QString& key, const QString& text);

private:
    QString section_;
    std::chrono::milliseconds suggestion_hide_;
    QVBoxLayout* layout_ = nullptr;
    LoadoutSetBar* set_bar_ = nullptr;
    // The keys of the gear rows, top to bottom.
    std::vector<QString> row_keys_;
    std::map<QString, FuzzyLineEdit*> fields_;
    std::map<QString, QDoubleSpinBox*> markups_;
    std::map<QString, QWidget*> markup_containers_;
    std::map<QString, QWidget*> rows_;
    QStringList enhancer_names_;
    std::map<QString, QSpinBox*> enhancers_;
};

}  // namespace vardant::ui
