#include "client/ui/pages/skills/skills_page.h"

#include <QComboBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "client/api/access_token_source.h"
#include "client/core/auth_state.h"
#include "client/core/gui_handoff.h"
#include "client/core/thread.h"
#include "client/skills/skill_data_manager.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/skills/professions_tab.h"
#include "client/ui/pages/skills/progression_tab.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/pages/skills/skills_tab.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

QWidget* coming_soon_tab(bool with_note) {
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addStretch();
    auto* title = new QLabel(QStringLiteral("Coming Soon"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    if (with_note) {
        title->setStyleSheet(QStringLiteral("font-size: 18px; color: #888;"));
        auto* note =
            new QLabel(QStringLiteral("This tab will break down skill gains by source:\n"
                                      "hunting, codex rewards, and ESI implants."));
        note->setTextFormat(Qt::PlainText);
        note->setAlignment(Qt::AlignCenter);
        note->setStyleSheet(QStringLiteral("color: #666;"));
        layout->addWidget(note);
    } else {
        title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; color: gray;"));
    }
    layout->addStretch();
    return tab;
}

// Names sorted by character codes.
QStringList sorted_names(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    QStringList list;
    for (const auto& name : names) list << qs(name);
    return list;
}

QVariant filter_variant(const std::optional<QString>& filter) {
    return filter ? QVariant(*filter) : QVariant();
}

std::optional<QString> filter_of(const QVariantMap& state, const char* key) {
    QVariant value = state.value(QLatin1String(key));
    if (value.isNull() || !value.isValid()) return std::nullopt;
    return value.toString();
}

}  // namespace

SkillsPage::SkillsPage(SkillsPageArgs args, QWidget* parent)
    : PageBase(parent),
      _manager(std::make_shared<skills::SkillDataManager>(args.data_client, args.vardant_client)),
      oauth_(args.oauth) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabWidget;
    _tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }")
                             .arg(QLatin1String(theme::BORDER)));
    _skills_tab = new SkillsTab(*this);
    _professions_tab = new ProfessionsTab(*this);
    _progression_tab = new ProgressionTab(*this, args.clock);
    _scanning_tab = new ScanningTab(ScanningTabArgs{*this, args.config, args.config_path, args.event_bus,
                                                    args.dialogs, args.screen_reader});
    _tabs->addTab(_skills_tab, QStringLiteral("Skills"));
    _tabs->addTab(_professions_tab, QStringLiteral("Professions"));
    _tabs->addTab(_progression_tab, QStringLiteral("Progression"));
    _tabs->addTab(coming_soon_tab(true), QStringLiteral("Analytics"));
    _tabs->addTab(coming_soon_tab(false), QStringLiteral("Optimizer"));
    _tabs->addTab(_scanning_tab, QStringLiteral("Scanning"));
    layout->addWidget(_tabs);

    connect(_tabs, &QTabWidget::currentChanged, this, &SkillsPage::_on_tab_changed);
    AppSignals& bridge = args.app_signals;
    connect(&bridge, &AppSignals::ocr_progress, _scanning_tab, &ScanningTab::_on_ocr_progress);
    connect(&bridge, &AppSignals::ocr_complete, _scanning_tab, &ScanningTab::_on_ocr_complete);
    connect(&bridge, &AppSignals::skill_scanned, _scanning_tab, &ScanningTab::_on_skill_scanned);
    connect(&bridge, &AppSignals::ocr_page_changed, _scanning_tab, &ScanningTab::_on_ocr_page_changed);
    connect(&bridge, &AppSignals::auth_state_changed, this, &SkillsPage::_on_auth_changed);
    QTimer::singleShot(args.timing.load_delay, this, &SkillsPage::_initial_load);
}

SkillsPage::~SkillsPage() = default;

void SkillsPage::start_sync(const char* thread_name, bool load_metadata) {
    std::shared_ptr<skills::SkillDataManager> manager = _manager;
    std::shared_ptr<api::AccessTokenSource> oauth = oauth_;
    QPointer<SkillsPage> page(this);
    start_thread(
        thread_name,
        [manager, oauth, page, load_metadata] {
            std::vector<skills::RankThreshold> thresholds;
            if (load_metadata) {
                manager->refresh_metadata();
                thresholds = skills::load_rank_thresholds(manager->skill_ranks());
            }
            // The manager's flag says whether the account was read, whoever
            // read it (a Mark Complete may have, before this page loaded).
            // The read is merged under the upload lock: a scan or correction
            // stored meanwhile is neither dropped nor sent back as it was.
            const bool wanted = !load_metadata || (oauth && oauth->is_authenticated());
            if (wanted && !manager->is_synced()) manager->load_account_merged();
            vardant::post_to_gui([page, load_metadata, thresholds = std::move(thresholds)] {
                if (!page) return;
                page->_on_data_loaded(load_metadata ? thresholds : page->_rank_thresholds);
            });
        },
        true);
}

void SkillsPage::_initial_load() { start_sync("skills-load", true); }

void SkillsPage::_on_auth_changed(const AuthState& state) {
    if (!state.authenticated || _manager->is_synced()) return;
    start_sync("skills-sync", false);
}

void SkillsPage::_on_data_loaded(const std::vector<skills::RankThreshold>& thresholds) {
    _rank_thresholds = thresholds;
    auto professions = _manager->loaded_professions();
    std::vector<std::string> profession_names;
    for (const auto& entry : *professions) profession_names.push_back(entry.name);
    _skills_tab->fill_filter(sorted_names(std::move(profession_names)));

    auto metadata = _manager->loaded_skill_metadata();
    std::vector<std::string> skill_names;
    for (const auto& entry : *metadata) {
        if (!entry.is_hidden) skill_names.push_back(entry.name);
    }
    QStringList skills = sorted_names(std::move(skill_names));
    _professions_tab->fill_filter(skills);
    _progression_tab->fill_skills(skills);
    ++_loads_done;
    refresh_value_tabs();
}

void SkillsPage::refresh_value_tabs() {
    _skills_tab->refresh();
    _professions_tab->refresh();
}

skills::RankProgress SkillsPage::_get_rank_and_progress(double points) const {
    return skills::rank_and_progress(points, _rank_thresholds);
}

QVariantMap SkillsPage::sub_state() const {
    return QVariantMap{{QStringLiteral("tab"), _tabs->currentIndex()},
                       {QStringLiteral("skill_filter"), filter_variant(_skill_filter_profession)},
                       {QStringLiteral("prof_filter"), filter_variant(_prof_filter_skill)}};
}

void SkillsPage::_emit_nav() {
    if (_applying_sub_state) return;
    emit navigation_changed(sub_state());
}

void SkillsPage::_navigate_to_professions_for_skill(const QString& name) {
    _applying_sub_state = true;
    _prof_filter_skill = name;
    _professions_tab->select_filter(name);
    _tabs->setCurrentIndex(SKILLS_TAB_PROFESSIONS);
    _applying_sub_state = false;
    _emit_nav();
}

void SkillsPage::_navigate_to_skills_for_profession(const QString& name) {
    _applying_sub_state = true;
    _skill_filter_profession = name;
    _skills_tab->select_filter(name);
    _tabs->setCurrentIndex(SKILLS_TAB_SKILLS);
    _applying_sub_state = false;
    _emit_nav();
}

void SkillsPage::set_sub_state(const QVariant& sub_state) {
    if (sub_state.isNull() || !sub_state.isValid()) return;
    QVariantMap state = sub_state.toMap();
    _applying_sub_state = true;
    try {
        int tab = state.value(QStringLiteral("tab"), 0).toInt();
        _skill_filter_profession = filter_of(state, "skill_filter");
        _prof_filter_skill = filter_of(state, "prof_filter");
        _skills_tab->select_filter(_skill_filter_profession.value_or(QStringLiteral("All")));
        _professions_tab->select_filter(_prof_filter_skill.value_or(QStringLiteral("All")));
        // The boxes' handlers ran with their own texts; the state's filters win.
        _skill_filter_profession = filter_of(state, "skill_filter");
        _prof_filter_skill = filter_of(state, "prof_filter");
        _tabs->setCurrentIndex(tab);
        refresh_value_tabs();
    } catch (...) {
        _applying_sub_state = false;
        throw;
    }
    _applying_sub_state = false;
}

void SkillsPage::_on_tab_changed(int index) {
    if (index == SKILLS_TAB_SKILLS && _skills_view_mode == QStringLiteral("grid")) _skills_tab->refresh();
    if (index == SKILLS_TAB_PROFESSIONS && _prof_view_mode == QStringLiteral("grid"))
        _professions_tab->refresh();
    _emit_nav();
}

void SkillsPage::_on_skill_value_edited(const QString& name, double value) {
    std::shared_ptr<skills::SkillDataManager> manager = _manager;
    std::string skill = name.toStdString();
    start_thread(
        "skills-correction", [manager, skill, value] { manager->apply_correction(skill, value); }, true);
}

void SkillsPage::resizeEvent(QResizeEvent* event) {
    PageBase::resizeEvent(event);
    // A rebuild of 165 cards costs far more than a frame; the grid only needs
    // one when the cards per row change.
    int index = _tabs->currentIndex();
    if (index == SKILLS_TAB_SKILLS && _skills_view_mode == QStringLiteral("grid")) {
        if (_skills_tab->columns_changed()) _skills_tab->refresh();
    } else if (index == SKILLS_TAB_PROFESSIONS && _prof_view_mode == QStringLiteral("grid")) {
        if (_professions_tab->columns_changed()) _professions_tab->refresh();
    }
}

}  // namespace vardant::ui
