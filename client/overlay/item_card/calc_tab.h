#pragma once
// The Calculator tab of a weapon's detail card: a small loadout form for that
// one weapon whose record (every skill at SKILL_LEVEL) is evaluated in the
// background after each pause in editing; the figures go out on
// stats_updated, the bare record on create_loadout.
//
// Threads: one daemon thread ("detail-overlay-calc") reads the lists and
// creates the evaluator; one daemon worker per tab ("detail-overlay-eval")
// evaluates, one record at a time, always the newest one asked for. Neither
// touches a widget: results reach the GUI thread queued, and are dropped
// there once the tab is gone or a newer record was asked for. The worker and
// the evaluator outlive the tab until a running evaluation has finished.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include "client/core/json.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_stats.h"
#include "client/overlay/item_card/calc_palette.h"
#include "client/overlay/item_card/calc_search_input.h"
#include "client/overlay/item_card/detail_calculators.h"
#include "client/ui/payloads.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QVBoxLayout;

namespace vardant::api {
class DataClient;
}
namespace vardant::loadout {
class EvaluationWorker;
}

namespace vardant::overlay::item_card {

// EffectsOnEquip or EffectsOnConsume non-empty, or a non-empty Set with
// non-empty EffectsOnSetEquip.
bool has_effects(const Json& record);
// Properties.Slot names a ring slot (loadout::is_ring_slot).
bool is_ring(const Json& record);
// The amplifiers that fit the weapon's Properties.Class and Type, in list order.
Json filter_amplifiers(const Json& amplifiers, const Json& weapon);
// The amplifiers of type "Matrix".
Json filter_matrices(const Json& amplifiers);

// A column of up to `max_slots` search fields with remove buttons and an add
// button below the last one.
class MultiSlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit MultiSlotWidget(QString placeholder, int max_slots = 5, CalcSearchTiming timing = {},
                             QWidget* parent = nullptr);

    void set_items(std::vector<Json> records);
    // The chosen names, top to bottom, empty slots skipped.
    std::vector<std::string> get_selected_names() const;

    const std::vector<CalcSearchInput*>& slots_fields() const { return fields_; }
    QPushButton* add_button() const { return add_; }
    QPushButton* remove_button(int slot) const;

signals:
    void changed();

private:
    void add_slot();
    void remove_slot(QWidget* row);

    QString placeholder_;
    int max_slots_;
    CalcSearchTiming timing_;
    std::vector<Json> items_;
    QVBoxLayout* column_;
    std::vector<QWidget*> rows_;
    std::vector<CalcSearchInput*> fields_;
    QPushButton* add_;
    bool clearing_ = false;
};

struct CalcTiming {
    std::chrono::milliseconds recalc{DEBOUNCE_MS};
    CalcSearchTiming search;
};

struct CalcTabArgs {
    std::shared_ptr<api::DataClient> data_client;
    // The weapon's entity reference (Name, optional DisplayName, Type).
    Json weapon;
    // Empty: the real calculator on the package's default script folder. May
    // throw; the tab then shows "Failed to load data". Called on the loading thread.
    std::function<std::shared_ptr<loadout::LoadoutEvaluator>()> make_evaluator;
    CalcTiming timing;
};

class CalcTab : public CalcTabBase {
    Q_OBJECT
public:
    explicit CalcTab(CalcTabArgs args, QWidget* parent = nullptr);
    ~CalcTab() override;

    // The record the form describes now (GUI thread).
    Json build_loadout() const;

    bool is_loading() const { return loading_; }
    // "Loading data...", "Failed to load data", or empty once the form stands.
    QString status_text() const;
    // The single search field under `label` ("Amplifier", "Left Ring", ...), or null.
    CalcSearchInput* search_field(const QString& label) const;
    MultiSlotWidget* clothing_slots() const { return clothing_; }
    MultiSlotWidget* consumable_slots() const { return consumables_; }
    QComboBox* pet_effect_list() const { return pet_effect_; }
    QSpinBox* damage_spin() const { return damage_; }
    // "% Damage", "% Crit Chance", "% Crit Damage" or "% Reload".
    QDoubleSpinBox* bonus_spin(const QString& label) const;
    QPushButton* create_button() const { return create_; }
    // How many evaluations were asked for so far.
    uint64_t requested_generation() const { return generation_; }

signals:
    void stats_updated(const vardant::loadout::LoadoutStats& stats);

private:
    struct Lists;
    void fetch_data();
    // `problem`: why no evaluator could be made, when the user can mend it.
    void on_data_loaded(std::shared_ptr<const Lists> lists,
                        std::shared_ptr<loadout::LoadoutEvaluator> evaluator,
                        const std::string& problem = {});
    void build_form();
    void add_section(const QString& title);
    CalcSearchInput* add_search(const QString& label, const std::shared_ptr<const Json>& items);
    void on_item_changed();
    void schedule_recalc();
    void recalculate();
    void on_stats_ready(uint64_t generation, const loadout::LoadoutStats& stats);
    void on_create_loadout();
    void rebuild_pet_effects();

    CalcTabArgs args_;
    std::shared_ptr<const Lists> lists_;
    std::unique_ptr<loadout::EvaluationWorker> evaluation_;
    bool loading_ = true;
    uint64_t generation_ = 0;

    QWidget* content_;
    QVBoxLayout* column_;
    QLabel* status_;
    QTimer* recalc_;
    std::map<QString, CalcSearchInput*> fields_;
    MultiSlotWidget* clothing_ = nullptr;
    MultiSlotWidget* consumables_ = nullptr;
    QComboBox* pet_effect_ = nullptr;
    QSpinBox* damage_ = nullptr;
    std::map<QString, QDoubleSpinBox*> bonuses_;
    QPushButton* create_ = nullptr;
};

}  // namespace vardant::overlay::item_card
