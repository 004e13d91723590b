#pragma once
// The loadout editor page: the list of the user's loadouts with its storage
// and account sync, the gear and settings tabs, the statistics of the site's
// scripts beside them, and the actions of the toolbar. GUI thread only; the
// account and data calls and the evaluations run on workers that hand their
// answers back to the page by a queued call.
//
// Each tab is a class of its own that shows and builds its part of the
// record and signals its edits; the page holds the record and its sets,
// decides what an edit sets off (recalculation, autosave) and drives the
// calculator.
#include <QPointer>
#include <QString>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "client/core/json.h"
#include "client/loadout/evaluation_worker.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_sync.h"
#include "client/ui/dialogs/question_hold.h"
#include "client/ui/page_base.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vardant {
class AppConfig;
class EventBus;
struct AuthState;
namespace api {
class AccessTokenSource;
class DataClient;
class VardantClient;
}  // namespace api
}  // namespace vardant

namespace vardant::ui {

class AppSignals;
class DialogPort;
class FuzzyLineEdit;
class LoadoutAccessoriesTab;
class LoadoutArmorTab;
class LoadoutGearTab;
class LoadoutHealingTab;
class LoadoutSetBar;
class LoadoutSettingsTab;
class LoadoutStatsPanel;
class LoadoutWeaponTab;

struct LoadoutTiming {
    std::chrono::milliseconds recalc{300};
    std::chrono::milliseconds autosave{2000};
    std::chrono::milliseconds poll{30000};
    std::chrono::milliseconds suggestion_hide{150};
    // How long an evaluation runs before the panel says it is under way.
    std::chrono::milliseconds waiting{250};
};

struct LoadoutPageSeams {
    LoadoutTiming timing;
    // The calculator; made at the first recalculation and again while that
    // fails, on the evaluation thread.
    std::function<std::unique_ptr<loadout::LoadoutEvaluator>(std::optional<std::filesystem::path>)>
        evaluator_factory;
    // The folder of "loadouts.json" and "loadouts_pending.json".
    std::filesystem::path cache_dir;
};

// The production seams: the calculator beside the package, CACHE_DIR().
LoadoutPageSeams default_loadout_page_seams();

struct LoadoutPageArgs {
    AppSignals& app_signals;
    std::filesystem::path config_path;
    AppConfig& config;
    std::shared_ptr<api::VardantClient> vardant_client;
    std::shared_ptr<api::DataClient> data_client;
    // May be null (tests).
    EventBus* event_bus = nullptr;
    std::shared_ptr<api::AccessTokenSource> auth;
    DialogPort& dialogs;
};

class LoadoutPage : public PageBase {
    Q_OBJECT
public:
    LoadoutPage(LoadoutPageArgs args, LoadoutPageSeams seams, QWidget* parent = nullptr);
    ~LoadoutPage() override;

    // The record set active for hunting, else the current one; null when none.
    const Json* get_active_loadout() const;
    void cleanup() override;

    // ---- for tests and screenshots ----
    Json build_loadout_from_ui() const;
    void apply_loadout_to_ui(const Json& record);
    void poll_loadouts();
    void on_refresh();
    void on_set_active();
    void auto_save();
    void on_new();
    void on_clone();
    void on_export();
    void on_delete();
    void on_import();
    void on_share();
    // The dialogs as the actions open them, not yet run (tests and shots run
    // them without exec()); the share dialog is null when a box answered instead.
    class LoadoutImportDialog* make_import_dialog();
    class LoadoutShareDialog* make_share_dialog();
    void add_set(const QString& section);
    // Asks the active set's new name ("Rename Set"); a blank answer changes nothing.
    void rename_set(const QString& section);
    void switch_set(const QString& section, std::size_t index);
    FuzzyLineEdit* field(const QString& key) const;
    QDoubleSpinBox* markup_box(const QString& key) const;
    QWidget* markup_container(const QString& key) const;
    QWidget* row(const QString& key) const;
    QComboBox* loadout_list() const { return list_box_; }
    QComboBox* set_list(const QString& section) const;
    QTabWidget* tabs() const { return tabs_; }
    LoadoutStatsPanel* stats_panel() const { return stats_; }
    QToolButton* more_button() const { return more_; }
    const loadout::LoadoutSync& sync() const { return sync_; }
    bool is_dirty() const { return dirty_; }
    // True once the reference lists have arrived and the list was loaded.
    bool is_populated() const { return populated_; }
    // True from a poll's request until its answer was merged.
    bool is_polling() const;
    // What the last toolbar action did, or why it could not.
    QLabel* status_label() const { return status_; }
    std::size_t evaluations() const { return evaluations_; }
    // True from an evaluation's request until the answer to the newest one.
    bool is_calculating() const { return answered_ != awaited_; }

signals:
    // After every recalculation (tests wait for it).
    void recalculated();

private:
    struct SectionSets;
    void build_ui();
    void connect_set_bar(const QString& section, LoadoutSetBar* bar);
    std::array<LoadoutGearTab*, 3> gear_tabs() const;
    // The gear tab of a set section; null for the accessories.
    LoadoutGearTab* gear_tab(const QString& section) const;

    void load_reference_data();
    void populate(std::shared_ptr<const loadout::LoadoutEntities> entities);
    // Whether an evaluation's answer goes to the hunt as the active loadout:
    // not at all, when the shown record's evaluation succeeds, or in any case
    // (without figures when they failed).
    enum class Publish { no, when_shown_succeeds, always };
    void schedule_recalc();
    void recalculate();
    // Evaluates the shown record (and the active one when it is published) on
    // the evaluation thread; the newest request wins.
    void request_evaluation(Publish publish);
    void on_evaluated(loadout::EvaluationWorker::Answer answer);
    void publish_active_loadout(Json active, std::optional<loadout::LoadoutStats> stats);
    void update_list_label();
    void rebuild_list();
    void restyle_list();
    void take_up(std::size_t index);
    void on_loadout_selected(int index);
    void on_auth_changed(const AuthState& state);
    bool signed_in() const;
    // `failure_line` logs an exception of the call (a save's own line by default).
    void send_push(loadout::LoadoutPush push, const char* failure_line = nullptr);
    void finish_push(const loadout::LoadoutPush& push, const std::optional<Json>& answer);
    void delete_on_account(Json id);
    void fetch_account_list();
    void merge_poll(const Json& answer);
    void show_status(const QString& text);
    void refresh_set_bar(const QString& section);
    // The Delete button of a set bar: the active set goes, its neighbour shows.
    void delete_set(const QString& section);
    void put_section(const QString& section, const Json& entry);
    void store_live_sets(Json& built) const;
    void note_change();
    void add_record_and_select(Json record, bool pending);
    void push_creation(std::uint64_t key, const char* failure_line);
    void import_record(Json record, LoadoutImportDialog& dialog);
    // Runs `work` on a daemon worker named `name`; its answer, a function of
    // the page, runs on the GUI thread while the page lives.
    void run_worker(const char* name, const char* failure_line,
                    std::function<std::function<void(LoadoutPage&)>()> work);

    LoadoutPageArgs args_;
    LoadoutPageSeams seams_;
    loadout::LoadoutSync sync_;

    QComboBox* list_box_ = nullptr;
    QToolButton* more_ = nullptr;
    QLabel* status_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    LoadoutStatsPanel* stats_ = nullptr;
    LoadoutWeaponTab* weapon_ = nullptr;
    LoadoutArmorTab* armor_ = nullptr;
    LoadoutHealingTab* healing_ = nullptr;
    LoadoutAccessoriesTab* accessories_ = nullptr;
    LoadoutSettingsTab* settings_ = nullptr;
    std::map<QString, LoadoutSetBar*> set_bars_;
    std::map<QString, std::size_t> active_set_;

    QTimer* recalc_timer_ = nullptr;
    QTimer* autosave_timer_ = nullptr;
    QTimer* poll_timer_ = nullptr;
    // Holds the autosave, the sign-in refresh and the workers' answers while
    // a question about the list or the shown record is open.
    QuestionHold hold_{*this};

    std::shared_ptr<const loadout::LoadoutEntities> entities_;
    std::unique_ptr<loadout::EvaluationWorker> evaluation_;
    QTimer* waiting_timer_ = nullptr;
    // The newest request's generation; older answers are dropped.
    std::uint64_t awaited_ = 0;
    std::uint64_t answered_ = 0;
    Publish pending_publish_ = Publish::no;
    // The active record as the newest request saw it, when it is published.
    std::optional<Json> published_record_;
    bool applying_ = false;
    bool dirty_ = false;
    bool populated_ = false;
    // The Refresh button's refresh says how it ended.
    bool announce_refresh_ = false;
    // A refresh waits for the save it started (unsaved edits first).
    std::optional<std::uint64_t> refresh_after_;
    std::size_t evaluations_ = 0;
};

}  // namespace vardant::ui
