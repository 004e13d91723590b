#pragma once
// The Skills page (index 3): the user's skills and professions, their
// history, the live readings of the screen reader, and the loading and saving
// of skill files, on six tabs. It owns the run's one SkillDataManager
// (`manager_`); the scan summary's Mark Complete reaches it through the page.
//
// GUI thread only. The background load, the sign-in sync, each correction,
// each history request and a file's upload run on daemon threads holding the
// manager; their results come back by queued calls that check the page still
// exists.
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "client/skills/skill_ranks.h"
#include "client/ui/page_base.h"

class QTabWidget;

namespace vardant {
class AppConfig;
class Clock;
class EventBus;
class ScreenReaderState;
struct AuthState;
}  // namespace vardant

namespace vardant::api {
class AccessTokenSource;
class DataClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::skills {
class SkillDataManager;
}  // namespace vardant::skills

namespace vardant::ui {

class AppSignals;
class DialogPort;
class SkillsTab;
class ProfessionsTab;
class ProgressionTab;
class ScanningTab;

// The tab indices, part of the navigation state.
inline constexpr int SKILLS_TAB_SKILLS = 0;
inline constexpr int SKILLS_TAB_PROFESSIONS = 1;
inline constexpr int SKILLS_TAB_PROGRESSION = 2;
inline constexpr int SKILLS_TAB_ANALYTICS = 3;
inline constexpr int SKILLS_TAB_OPTIMIZER = 4;
inline constexpr int SKILLS_TAB_SCANNING = 5;

struct SkillsPageTiming {
    // From construction to the background load.
    std::chrono::milliseconds load_delay{200};
};

struct SkillsPageArgs {
    AppSignals& app_signals;
    // Whether the user is signed in (auth::OAuthClient in the program).
    std::shared_ptr<api::AccessTokenSource> oauth;
    std::shared_ptr<api::VardantClient> vardant_client;
    std::shared_ptr<api::DataClient> data_client;
    // May be null: the debug check box then saves and publishes nothing.
    AppConfig* config = nullptr;
    std::filesystem::path config_path = "config.json";
    EventBus* event_bus = nullptr;
    DialogPort& dialogs;
    const Clock& clock;
    SkillsPageTiming timing = {};
    // Whether the screen reader runs; null: taken as running.
    const ScreenReaderState* screen_reader = nullptr;
};

class SkillsPage : public PageBase {
    Q_OBJECT
public:
    explicit SkillsPage(SkillsPageArgs args, QWidget* parent = nullptr);
    ~SkillsPage() override;

    // {"tab", "skill_filter", "prof_filter"}; null QVariants for no filter.
    void set_sub_state(const QVariant& sub_state) override;
    QVariantMap sub_state() const;

    void initial_load();
    void on_data_loaded(const std::vector<skills::RankThreshold>& thresholds);
    void on_auth_changed(const AuthState& state);
    skills::RankProgress get_rank_and_progress(double points) const;
    void emit_nav();
    void navigate_to_professions_for_skill(const QString& name);
    void navigate_to_skills_for_profession(const QString& name);
    void on_tab_changed(int index);
    void on_skill_value_edited(const QString& name, double value);
    // Both card tabs, after values changed (a scan's completion, a loaded file).
    void refresh_value_tabs();

    std::shared_ptr<skills::SkillDataManager> manager_;
    QString skills_view_mode_ = QStringLiteral("grid");
    QString prof_view_mode_ = QStringLiteral("grid");
    std::optional<QString> skill_filter_profession_;
    std::optional<QString> prof_filter_skill_;
    std::vector<skills::RankThreshold> rank_thresholds_;
    bool applying_sub_state_ = false;
    // How many times loaded data reached the page (the load, a sign-in sync).
    int loads_done_ = 0;

    QTabWidget* tabs_ = nullptr;
    SkillsTab* skills_tab_ = nullptr;
    ProfessionsTab* professions_tab_ = nullptr;
    ProgressionTab* progression_tab_ = nullptr;
    ScanningTab* scanning_tab_ = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs `work` on a daemon thread, then `done` on the GUI thread while the page exists.
    void start_sync(const char* thread_name, bool load_metadata);

    std::shared_ptr<api::AccessTokenSource> oauth_;
};

}  // namespace vardant::ui
