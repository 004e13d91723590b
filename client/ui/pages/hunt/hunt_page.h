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
    void _on_session_started(const hunt::HuntSessionStart& payload);
    void _on_session_stopped(const hunt::HuntSessionRef& payload);
    void _on_auto_timeout(const hunt::SessionAutoTimeout& payload);
    void _on_session_updated(const hunt::SessionSummary& summary);
    void _on_encounter_ended(const hunt::MobEncounter& encounter);
    void _on_mob_changed(const hunt::MobTargetReport& report);
    void _on_hunt_started(const hunt::HuntSummary& hunt);
    void _on_hunt_ended(const hunt::HuntSummary& hunt);
    void _on_hunt_split(const hunt::HuntSplit& split);
    void _on_stop_session();
    void _on_end_hunt();
    void _reset_current_hunt();
    void _update_hunt_tree(const std::vector<hunt::HuntSummary>& hunts);
    void _update_hunt_summary(const hunt::HuntSummary& hunt);

    // ---- Loot (hunt_page_loot.cpp) ----
    void _rebuild_loot_table(const std::vector<hunt::MobEncounter>& encounters, QTableWidget* table);
    void _rebuild_hunt_loot_table();
    void _rebuild_session_loot_table();
    double _get_hunt_loot_mu_total() const;
    double _get_session_loot_mu_total() const;
    static double _sum_table_column(const QTableWidget* table, int column);
    // "Set Custom Markup..." and "Remove Custom Markup" for the row at `pos`
    // (viewport coordinates), parented to `menu`; empty without such a row.
    std::vector<QAction*> _loot_menu_actions(QTableWidget* table, const QPoint& pos, QMenu* menu);
    void _on_loot_context_menu(QTableWidget* table, const QPoint& pos);
    void _show_set_markup_dialog(const QString& item_name);
    void _remove_custom_markup(const QString& item_name);

    // ---- Kill log (hunt_page_kill_log.cpp) ----
    void _update_kill_log();
    void _check_multi_mob();
    static QString _global_marker_text(const hunt::MobEncounter& encounter);
    void _on_kill_selected(int row);
    void _on_global_event(const chat::GlobalEvent& global);

    // ---- History (hunt_page_history.cpp) ----
    void _load_history();
    void _on_history_selection_changed();
    void _on_merge_hunts();
    void _on_split_hunt();
    void _on_delete_session();

    // ---- Settings (hunt_page_settings.cpp) ----
    void _save_config();
    void _on_timeout_changed(int minutes);
    void _on_mob_threshold_changed(int kills);
    void _on_location_kills_changed(int kills);
    void _on_close_timeout_changed(int seconds);
    void _on_attr_window_changed(int seconds);
    void _on_blacklist_mob_changed(const QString& text);
    void _on_save_blacklist();

    // ---- State ----
    AppSignals& _signals;
    Database& _db;
    EventBus& _event_bus;
    AppServices& _services;
    std::filesystem::path _config_path;
    std::shared_ptr<hunt::MarkupResolver> _markup_resolver;
    DialogPort& _dialogs;
    const Clock& _clock;
    std::optional<std::string> _active_session_id;
    std::optional<std::chrono::system_clock::time_point> _session_start_time;
    std::vector<hunt::MobEncounter> _hunt_encounters;
    std::vector<hunt::MobEncounter> _session_encounters;
    bool _hunt_is_multi_mob = false;
    std::optional<hunt::HuntSummary> _last_hunt_data;
    std::optional<std::string> _selected_encounter_id;

    // ---- Widgets ----
    QTabWidget* _tabs = nullptr;
    std::map<QString, QLabel*> _hunt_cards;
    std::map<QString, QLabel*> _session_cards;
    QTableWidget* _hunt_loot_table = nullptr;
    QTableWidget* _session_loot_table = nullptr;
    QTableWidget* _kill_log = nullptr;
    QGroupBox* _kill_details = nullptr;
    QTableWidget* _tool_table = nullptr;
    QTableWidget* _loot_items_table = nullptr;
    QTableWidget* _combat_table = nullptr;
    QPushButton* _stop_btn = nullptr;
    QPushButton* _end_hunt_btn = nullptr;
    QLabel* _status_label = nullptr;
    QTreeWidget* _hunt_tree = nullptr;
    QTableWidget* _encounters_table = nullptr;
    QTableWidget* _analytics_hunts_table = nullptr;
    QTableWidget* _analytics_tools_table = nullptr;
    QTreeWidget* _history_tree = nullptr;
    QPushButton* _refresh_btn = nullptr;
    QPushButton* _merge_btn = nullptr;
    QPushButton* _split_btn = nullptr;
    QPushButton* _delete_session_btn = nullptr;
    QSpinBox* _timeout_spin = nullptr;
    QSpinBox* _mob_threshold_spin = nullptr;
    QSpinBox* _location_kills_spin = nullptr;
    QSpinBox* _close_timeout_spin = nullptr;
    QSpinBox* _attr_window_spin = nullptr;
    QPlainTextEdit* _blacklist_edit = nullptr;
    QComboBox* _mob_selector = nullptr;
    QPlainTextEdit* _mob_blacklist_edit = nullptr;
    QPushButton* _save_blacklist_btn = nullptr;

private:
    QWidget* build_current_hunt_tab();
    QWidget* build_current_session_tab();
    QWidget* build_analytics_tab();
    QWidget* build_overlay_tab();
    QWidget* build_history_tab();
    QWidget* build_settings_tab();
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
