#pragma once
// The Accessories tab of the loadout editor: the rings and the pet with the
// pet's abilities to choose from, the clothing (one piece a slot) and the
// consumables. changed() says that the accessories were edited; the page
// decides what follows. GUI thread only.
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "client/core/json.h"
#include "client/loadout/loadout_calculator.h"

class QVBoxLayout;

namespace vardant::ui {

class FuzzyLineEdit;
class LoadoutSetBar;

class LoadoutAccessoriesTab : public QWidget {
    Q_OBJECT
public:
    explicit LoadoutAccessoriesTab(std::chrono::milliseconds suggestion_hide, QWidget* parent = nullptr);

    LoadoutSetBar* set_bar() const { return set_bar_; }
    // The reference lists: the fields' names, the clothing's slots, the pets' abilities.
    void populate(std::shared_ptr<const loadout::LoadoutEntities> entities);
    // The record's clothing, consumables, pet and chosen ability.
    void show_record(const Json& record);
    // The same from `shown`, the record as the editor shows it with the
    // accessories set put in.
    void show_set(Json& shown);
    // Clothing, Consumables and Pet into the record's Gear.
    void write_gear(Json& gear) const;
    // The pet's chosen ability goes with a new pet.
    void forget_pet_effect();
    // The abilities, clothing and consumables lists as they are now.
    void refresh();

signals:
    void changed();
    // The pet's name was edited.
    void pet_name_edited();

private:
    void add_remove_row(QVBoxLayout* box, const QString& name, const QString& detail,
                        std::function<void()> remove);

    std::shared_ptr<const loadout::LoadoutEntities> entities_;
    LoadoutSetBar* set_bar_ = nullptr;
    FuzzyLineEdit* left_ring_ = nullptr;
    FuzzyLineEdit* right_ring_ = nullptr;
    FuzzyLineEdit* pet_ = nullptr;
    FuzzyLineEdit* clothing_search_ = nullptr;
    FuzzyLineEdit* consumable_search_ = nullptr;
    QVBoxLayout* abilities_box_ = nullptr;
    QVBoxLayout* clothing_box_ = nullptr;
    QVBoxLayout* consumables_box_ = nullptr;
    Json clothing_ = Json::array();
    Json consumables_ = Json::array();
    Json pet_effect_ = nullptr;
};

}  // namespace vardant::ui
