#pragma once
// The hunt page: the live view of the running hunt session as the hunt
// tracker's events describe it (through AppSignals, on the GUI thread), the
// loot valued with the markup resolver, the kill log with each kill's
// details from the store, and the Stop Session and End Hunt commands it
// publishes on the bus. It keeps copies of the payloads and never holds the
// tracker's records. GUI thread only.
#include <QString>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/hunt/hunt_events.h"
#include "client/ui/page_base.h"

class QAction;
class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QSpinBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace vardant {
class AppServices;
class Clock;
class Database;
class EventBus;
}  // namespace vardant
namespace vardant::chat {
struct GlobalEvent;
}
namespace vardant::hunt {
class MarkupResolver;
}

namespace vardant::ui {

class AppSignals;
class DialogPort;

struct HuntPageArgs {
    AppServices& services;
    AppSignals& app_signals;
    std::filesystem::path config_path;
    // Null: loot is valued at its TT value.
    std::shared_ptr<hunt::MarkupResolver> markup_resolver;
    DialogPort& dialogs;
    // Null: the services' clock.
    const Clock* clock = nullptr;
};

class HuntPage : public PageBase {
    Q_OBJECT
public:
    static constexpr int MULTI_MOB_MULTIPLIER_COL = 4;
    static constexpr int GLOBAL_COL = 5;
    static constexpr std::chrono::seconds GLOBAL_CORRELATION_WINDOW{10};
    // Loot table columns.
    static constexpr int LOOT_MU_COL = 3;

    explicit HuntPage(HuntPageArgs args, QWidget* parent = nullptr);

    // ---- Live view (hunt_page_live.cpp) ----
    void on_session_started(const hunt::HuntSessionStart& payload);
    void on_session_stopped(const hunt::HuntSessionRef& payload);
    void on_auto_timeout(const hunt::SessionAutoTimeout& payload);
    void on_session_updated(const hunt::SessionSummary& summary);
    void on_encounter_ended(const hunt::MobEncounter& encounter);
    void on_mob_changed(const hunt::MobTargetReport& report);
    void on_hunt_started(const hunt::HuntSummary& hunt);
    void on_hunt_ended(const hunt::HuntSummary& hunt);
    void on_hunt_split(const hunt::HuntSplit& split);
    void on_stop_session();
    void on_end_hunt();
    void reset_current_hunt();
    void update_hunt_tree(const std::vector<hunt::HuntSummary>& hunts);
    void update_hunt_summary(const hunt::HuntSummary& hunt);

    // ---- Loot (hunt_page_loot.cpp) ----
    void rebuild_loot_table(const std::vector<hunt::MobEncounter>& encounters, QTableWidget* table);
    void rebuild_hunt_loot_table();
    void rebuild_session_loot_table();
    double get_hunt_loot_mu_total() const;
    double get_session_loot_mu_total() const;
    static double sum_table_column(const QTableWidget* table, int column);
    // "Set Custom Markup..." and "Remove Custom Markup" for the row at `pos`
    // (viewport coordinates), parented to `menu`; empty without such a row.
    std::vector<QAction*> loot_menu_actions(QTableWidget* table, const QPoint& pos, QMenu* menu);
    void on_loot_context_menu(QTableWidget* table, const QPoint& pos);
    void show_set_markup_dialog(const QString& item_name);
    void remove_custom_markup(const QString& item_name);

    // ---- Kill log (hunt_page_kill_log.cpp) ----
    void update_kill_log();
    void check_multi_mob();
    static QString global_marker_text(const hunt::MobEncounter& encounter);
    void on_kill_selected(int row);
    void on_global_event(const chat::GlobalEvent& global);

    // ---- History (hunt_page_history.cpp) ----
    void load_history();
    void on_history_selection_changed();
    void on_merge_hunts();
    void on_split_hunt();
    void on_delete_session();

    // ---- Settings (hunt_page_settings.cpp) ----
    void save_settings();
    void on_timeout_changed(int minutes);
    void on_mob_threshold_changed(int kills);
    void on_location_kills_changed(int kills);
    void on_close_timeout_changed(int seconds);
    void on_attr_window_changed(int seconds);
    void on_blacklist_mob_changed(const QString& text);
    void on_save_blacklist();

    // ---- State ----
    AppSignals& signals_;
    Database& db_;
    EventBus& event_bus_;
    AppServices& services_;
    std::filesystem::path config_path_;
    std::shared_ptr<hunt::MarkupResolver> markup_resolver_;
    DialogPort& dialogs_;
    const Clock& clock_;
    std::optional<std::string> active_session_id_;
    std::optional<std::chrono::system_clock::time_point> session_start_time_;
    std::vector<hunt::MobEncounter> hunt_encounters_;
    std::vector<hunt::MobEncounter> session_encounters_;
    bool hunt_is_multi_mob_ = false;
    std::optional<hunt::HuntSummary> last_hunt_data_;
    std::optional<std::string> selected_encounter_id_;

    // ---- Widgets ----
    QTabWidget* tabs_ = nullptr;
    std::map<QString, QLabel*> hunt_cards_;
    std::map<QString, QLabel*> session_cards_;
    QTableWidget* hunt_loot_table_ = nullptr;
    QTableWidget* session_loot_table_ = nullptr;
    QTableWidget* kill_log_ = nullptr;
    QGroupBox* kill_details_ = nullptr;
    QTableWidget* tool_table_ = nullptr;
    QTableWidget* loot_items_table_ = nullptr;
    QTableWidget* combat_table_ = nullptr;
    QPushButton* stop_btn_ = nullptr;
    QPushButton* end_hunt_btn_ = nullptr;
    QLabel* status_label_ = nullptr;
    QTreeWidget* hunt_tree_ = nullptr;
    QTableWidget* encounters_table_ = nullptr;
    QTableWidget* analytics_hunts_table_ = nullptr;
    QTableWidget* analytics_tools_table_ = nullptr;
    QTreeWidget* history_tree_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* merge_btn_ = nullptr;
    QPushButton* split_btn_ = nullptr;
    QPushButton* delete_session_btn_ = nullptr;
    QSpinBox* timeout_spin_ = nullptr;
    QSpinBox* mob_threshold_spin_ = nullptr;
    QSpinBox* location_kills_spin_ = nullptr;
    QSpinBox* close_timeout_spin_ = nullptr;
    QSpinBox* attr_window_spin_ = nullptr;
    QPlainTextEdit* blacklist_edit_ = nullptr;
    QComboBox* mob_selector_ = nullptr;
    QPlainTextEdit* mob_blacklist_edit_ = nullptr;
    QPushButton* save_blacklist_btn_ = nullptr;

private:
    // Each fills `tab`, already in its place on the page.
    void build_current_hunt_tab(QWidget* tab);
    void build_current_session_tab(QWidget* tab);
    void build_analytics_tab(QWidget* tab);
    void build_overlay_tab(QWidget* tab);
    void build_history_tab(QWidget* tab);
    void build_settings_tab(QWidget* tab);
    // The records of the selected history rows, in selection order.
    std::vector<Json> selected_history_records() const;
    // A loot table (into `table`) in its group.
    QGroupBox* make_loot_group(const QString& title, QWidget* parent, QTableWidget*& table);
    void set_status(const QString& text);
    void clear_session_state_on_stop();
};

// Colours of the page's cells.
// Nothing fills the analytics tables yet: they say where the figures are.
inline constexpr char NO_HUNT_STATISTICS_TEXT[] =
    "Per-hunt statistics are not collected yet. Your past hunts are listed on the History tab.";
inline constexpr char NO_TOOL_STATISTICS_TEXT[] =
    "Tool usage is not collected yet. The Current Hunt tab shows the tools used on each kill.";
inline constexpr const char* HUNT_CUSTOM_COLOR = "#4FC3F7";
inline constexpr const char* HUNT_GLOBAL_COLOR = "#FFD700";
inline constexpr const char* HUNT_BLACKLISTED_COLOR = "#FF4444";
inline constexpr const char* HUNT_REFINING_COLOR = "#FFA500";
inline constexpr const char* HUNT_LOOT_COLOR = "#44CC44";

}  // namespace vardant::ui
