#pragma once
// Page 5 of the main window: the signed-in user's inventory as the web
// service keeps it, valued with the user's markups and the exchange's market
// prices, as a sortable list or a tree by container, with filters, a value
// summary, an item dialog, markup editing, remembered view preferences and
// the import history.
//
// Threads: every service call runs on a named daemon worker ("inv-load",
// "inv-markup-save", "inv-pref-load", "inv-pref-save") that holds the client's
// shared_ptr, catches everything and posts its result to the GUI thread behind
// a QPointer; widgets and records change only there. The loader also values
// the rows it fetched (from its own copies of the replies) and hands the page
// the records ready to show. A load started before a sign-out belongs to an
// older generation and its reply is dropped.
#include "client/core/auth_state.h"
#include "client/core/inventory_utils.h"
#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/ui/page_base.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/pages/inventory/loaded_inventory.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QModelIndex;
class QTreeView;

namespace vardant {
class AppConfig;
class Clock;
class ConfigFileOps;
class Database;
}  // namespace vardant

namespace vardant::api {
class VardantClient;
}

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

class AppSignals;
class DialogPort;
class InventoryListModel;
class InventoryTreeModel;

struct InventoryTiming {
    std::chrono::milliseconds pref_save{500};
    std::chrono::milliseconds pending_check{500};
    std::chrono::milliseconds join{2000};
};

struct InventoryPageArgs {
    AppSignals& app_signals;
    std::function<AuthState()> auth_state;
    std::shared_ptr<api::VardantClient> vardant_client;
    Database* db = nullptr;
    AppConfig* config = nullptr;
    std::filesystem::path config_path;  // empty: the settings are not saved
    DialogPort& dialogs;
    const Clock& clock;
    InventoryTiming timing = {};
    ConfigFileOps* config_ops = nullptr;        // null: the real file operations
    platform::UrlOpener* url_opener = nullptr;  // the import help's link; null: opens nothing
    // Tests: called on the thread that valued a load's rows, once it has.
    std::function<void()> rows_valued = {};
};

class InventoryPage : public PageBase {
    Q_OBJECT
public:
    explicit InventoryPage(InventoryPageArgs args, QWidget* parent = nullptr);
    ~InventoryPage() override;

    void cleanup() override;

    // Load, reply and sign-in.
    void load();
    void on_auth_state_changed(const AuthState& state);
    void apply_filter();

    // Views and dialogs.
    void set_view(int mode);
    void open_item_dialog(int record);
    void start_markup_edit(int record);
    void do_save_markup(int64_t item_id, std::optional<double> markup);
    void on_markup_saved(bool ok, const QString& error);

    // View preferences.
    void schedule_pref_save();
    void persist_prefs();

    // Import: the wizard, and the imports saved offline, offered after a
    // sign-in ("inv-catalogue", "inv-pending-check", "inv-pending-sync").
    void on_import_clicked();
    void check_pending_imports();
    // Uploads one pending row; once the service answers, the rows of
    // `superseded` (older snapshots of the same check) are marked synced too.
    void sync_pending_import(const Json& pending, std::vector<int64_t> superseded);
    void on_history_clicked();

    // For tests and the screenshot tool.
    QTreeView* list_view() const { return list_; }
    QTreeView* tree_view() const { return tree_; }
    QLabel* summary_label() const { return summary_; }
    QLabel* status_label() const { return status_; }
    QComboBox* planet_box() const { return planet_box_; }
    QComboBox* category_box() const { return category_box_; }
    QComboBox* markup_box() const { return markup_box_; }
    QLineEdit* search_field() const { return search_; }
    QPushButton* refresh_button() const { return refresh_; }
    QPushButton* import_button() const { return import_; }
    bool pending_check_running() const { return pending_check_running_; }
    int view_mode() const { return view_mode_; }
    const std::vector<Json>& enriched_items() const { return inventory_.enriched; }
    const inventory_utils::SlimLookup& slim_items() const { return inventory_.slims; }
    bool loaded() const { return loaded_; }

signals:
    void open_wiki(int item_id, const QString& item_type, const QString& item_name);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct LoadReply {
        uint64_t generation = 0;
        std::optional<ValuedReply> valued;  // set when the load succeeded
        QString error;
    };

    void build_widgets();
    // Holds a worker for cleanup to join, letting those that ended go.
    void keep_worker(ThreadHandle worker);
    void on_loaded(LoadReply reply);
    void rebuild_planet_box(const std::vector<PlanetEntry>& entries);
    // Frees rows no longer shown on a thread of their own (release_elsewhere).
    void release_rows(LoadedInventory rows);
    void show_status(const QString& text);
    void hide_status();
    void refill_view();
    void style_toggles();
    bool signed_in() const;
    InventoryFilter current_filter() const;
    void on_clicked(const QModelIndex& index);
    void on_double_clicked(const QModelIndex& index);

    bool can_write_inventory() const;
    void open_import_wizard(bool online);
    void on_pending_fetched(const std::vector<Json>& pending, const std::optional<Json>& server);
    void end_pending_check();

    void load_prefs();
    void apply_saved_filters();
    void on_account_prefs(const Json& preferences);
    void apply_prefs(const InventoryPrefs& prefs);
    void store_prefs(const Json& record);
    static bool select_value(QComboBox* box, const QString& value);

    InventoryPageArgs args_;
    LoadedInventory inventory_;
    std::vector<std::size_t> filtered_;  // indices into inventory_.enriched
    bool loading_ = false;
    bool loaded_ = false;
    uint64_t generation_ = 0;
    int view_mode_ = VIEW_LIST;
    std::string saved_planet_ = "all";
    bool suppress_pref_save_ = false;
    bool prefs_touched_ = false;          // the user changed the view or a filter
    bool pending_check_running_ = false;  // from the check's start until its flow ends
    std::vector<ThreadHandle> workers_;   // loaders, savers and import workers, joined by cleanup

    QPushButton* list_button_ = nullptr;
    QPushButton* tree_button_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* history_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QComboBox* planet_box_ = nullptr;
    QComboBox* category_box_ = nullptr;
    QComboBox* markup_box_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* summary_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QTreeView* list_ = nullptr;
    InventoryListModel* list_model_ = nullptr;
    QTreeView* tree_ = nullptr;
    InventoryTreeModel* tree_model_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* pref_timer_ = nullptr;
};

}  // namespace vardant::ui
