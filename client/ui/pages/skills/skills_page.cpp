/*
 * Assembles the six tabs, loads their data in the background and keeps the page's filters and
 * current tab in step with the program's navigation. Loading runs through start_sync: a worker
 * thread fills the shared manager, then a call posted to the GUI thread runs on_data_loaded, which
 * fills the filter lists and refreshes the card tabs. Changes of tab or filter are reported
 * through emit_nav, which applying_sub_state_ silences while the page itself is moving several of
 * them. Corrections go the other way, from a card's edit to the manager on a thread of their own.
 */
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

// The stretches above and below keep the text in the middle of the tab's height.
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
    // Compares bytes, so capitals come before small letters: "Zoology" sorts ahead of "anatomy".
    std::sort(names.begin(), names.end());
    QStringList list;
    for (const auto& name : names) list << qs(name);
    return list;
}

QVariant filter_variant(const std::optional<QString>& filter) {
    return filter ? QVariant(*filter) : QVariant();
}

// A missing key gives an invalid QVariant and so means no filter, just like the null that
// filter_variant stores.
std::optional<QString> filter_of(const QVariantMap& state, const char* key) {
    QVariant value = state.value(QLatin1String(key));
    if (value.isNull() || !value.isValid()) return std::nullopt;
    return value.toString();
}

}  // namespace

SkillsPage::SkillsPage(SkillsPageArgs args, QWidget* parent)
    : PageBase(parent),
      manager_(std::make_shared<skills::SkillDataManager>(args.data_client, args.vardant_client)),
      oauth_(args.oauth) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // In the page before the tabs go in: moving the filled tabs into the page
    // at the end would pass the page's look down their whole tree once more.
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);
    tabs_->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }")
                             .arg(QLatin1String(theme::BORDER)));
    skills_tab_ = new SkillsTab(*this);
    professions_tab_ = new ProfessionsTab(*this);
    progression_tab_ = new ProgressionTab(*this, args.clock);
    scanning_tab_ = new ScanningTab(ScanningTabArgs{*this, args.config, args.config_path, args.event_bus,
                                                    args.dialogs, args.screen_reader});
    // The order must follow the SKILLS_TAB_ constants, since on_tab_changed, resizeEvent and the
    // navigation state identify tabs by index.
    tabs_->addTab(skills_tab_, QStringLiteral("Skills"));
    tabs_->addTab(professions_tab_, QStringLiteral("Professions"));
    tabs_->addTab(progression_tab_, QStringLiteral("Progression"));
    tabs_->addTab(coming_soon_tab(true), QStringLiteral("Analytics"));
    tabs_->addTab(coming_soon_tab(false), QStringLiteral("Optimizer"));
    tabs_->addTab(scanning_tab_, QStringLiteral("Scanning"));

    // Connected after the tabs are in, because adding the first one already changes the current
    // index and would run on_tab_changed during construction.
    connect(tabs_, &QTabWidget::currentChanged, this, &SkillsPage::on_tab_changed);
    AppSignals& bridge = args.app_signals;
    connect(&bridge, &AppSignals::ocr_progress, scanning_tab_, &ScanningTab::on_ocr_progress);
    connect(&bridge, &AppSignals::ocr_complete, scanning_tab_, &ScanningTab::on_ocr_complete);
    connect(&bridge, &AppSignals::skill_scanned, scanning_tab_, &ScanningTab::on_skill_scanned);
    connect(&bridge, &AppSignals::ocr_page_changed, scanning_tab_, &ScanningTab::on_ocr_page_changed);
    connect(&bridge, &AppSignals::auth_state_changed, this, &SkillsPage::on_auth_changed);
    // With the page as the receiver, the timer's call is dropped if the page is destroyed before
    // the delay ends.
    QTimer::singleShot(args.timing.load_delay, this, &SkillsPage::initial_load);
}

SkillsPage::~SkillsPage() = default;

// With `load_metadata` the worker also refreshes the metadata and rank thresholds, and reads the
// account only when signed in. Without it, the caller has already seen the sign-in and just the
// account is read.
void SkillsPage::start_sync(const char* thread_name, bool load_metadata) {
    // The worker holds its own references to the manager and the token source, so both outlive the
    // page if it closes during the load. The page itself is held by a QPointer, which is tested on
    // the GUI thread.
    std::shared_ptr<skills::SkillDataManager> manager = manager_;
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
            // Checked here as well as in on_auth_changed, since another thread may have read the
            // account after this one was started.
            if (wanted && !manager->is_synced()) manager->load_account_merged();
            vardant::post_to_gui([page, load_metadata, thresholds = std::move(thresholds)] {
                if (!page) return;
                // A sync without metadata has an empty `thresholds`, so the page's present ones
                // are passed back to keep them from being wiped.
                page->on_data_loaded(load_metadata ? thresholds : page->rank_thresholds_);
            });
        },
        true);
}

void SkillsPage::initial_load() { start_sync("skills-load", true); }

// A sign-out, or a sign-in when the account is already read, starts nothing.
void SkillsPage::on_auth_changed(const AuthState& state) {
    if (!state.authenticated || manager_->is_synced()) return;
    start_sync("skills-sync", false);
}

void SkillsPage::on_data_loaded(const std::vector<skills::RankThreshold>& thresholds) {
    // Stored first because get_rank_and_progress works from them, and the tabs are refreshed at
    // the end of this call.
    rank_thresholds_ = thresholds;
    auto professions = manager_->loaded_professions();
    std::vector<std::string> profession_names;
    for (const auto& entry : *professions) profession_names.push_back(entry.name);
    skills_tab_->fill_filter(sorted_names(std::move(profession_names)));

    auto metadata = manager_->loaded_skill_metadata();
    std::vector<std::string> skill_names;
    for (const auto& entry : *metadata) {
        // Hidden skills are left out of the lists offered by the Professions and Progression tabs.
        if (!entry.is_hidden) skill_names.push_back(entry.name);
    }
    QStringList skills = sorted_names(std::move(skill_names));
    professions_tab_->fill_filter(skills);
    progression_tab_->fill_skills(skills);
    ++loads_done_;
    refresh_value_tabs();
}

void SkillsPage::refresh_value_tabs() {
    skills_tab_->refresh();
    professions_tab_->refresh();
}

skills::RankProgress SkillsPage::get_rank_and_progress(double points) const {
    return skills::rank_and_progress(points, rank_thresholds_);
}

// set_sub_state reads these same keys back, so a key renamed here must be renamed there too.
QVariantMap SkillsPage::sub_state() const {
    return QVariantMap{{QStringLiteral("tab"), tabs_->currentIndex()},
                       {QStringLiteral("skill_filter"), filter_variant(skill_filter_profession_)},
                       {QStringLiteral("prof_filter"), filter_variant(prof_filter_skill_)}};
}

// Selecting a filter or switching tabs in code can end up here through the handlers. The flag
// holds those calls back, so that a compound move does not report its half-finished states.
void SkillsPage::emit_nav() {
    if (applying_sub_state_) return;
    emit navigation_changed(sub_state());
}

// The filter is set before the tab is switched, so the refresh in on_tab_changed already sees it.
// Once the flag is cleared, the closing emit_nav reports filter and tab together as one navigation
// step.
void SkillsPage::navigate_to_professions_for_skill(const QString& name) {
    applying_sub_state_ = true;
    prof_filter_skill_ = name;
    professions_tab_->select_filter(name);
    tabs_->setCurrentIndex(SKILLS_TAB_PROFESSIONS);
    applying_sub_state_ = false;
    emit_nav();
}

// Mirrors navigate_to_professions_for_skill, with the same order of filter, tab and single report.
void SkillsPage::navigate_to_skills_for_profession(const QString& name) {
    applying_sub_state_ = true;
    skill_filter_profession_ = name;
    skills_tab_->select_filter(name);
    tabs_->setCurrentIndex(SKILLS_TAB_SKILLS);
    applying_sub_state_ = false;
    emit_nav();
}

// Applies a state in the form sub_state() returns. A null state changes nothing, and a missing
// "tab" selects index 0. Unlike the two navigate functions it sends no navigation_changed at the
// end, as the state being applied came from outside the page.
void SkillsPage::set_sub_state(const QVariant& sub_state) {
    if (sub_state.isNull() || !sub_state.isValid()) return;
    QVariantMap state = sub_state.toMap();
    applying_sub_state_ = true;
    try {
        int tab = state.value(QStringLiteral("tab"), 0).toInt();
        skill_filter_profession_ = filter_of(state, "skill_filter");
        prof_filter_skill_ = filter_of(state, "prof_filter");
        // "All" is the entry chosen in the box when the state holds no filter.
        skills_tab_->select_filter(skill_filter_profession_.value_or(QStringLiteral("All")));
        professions_tab_->select_filter(prof_filter_skill_.value_or(QStringLiteral("All")));
        // The boxes' handlers ran with their own texts; the state's filters win.
        skill_filter_profession_ = filter_of(state, "skill_filter");
        prof_filter_skill_ = filter_of(state, "prof_filter");
        tabs_->setCurrentIndex(tab);
        // on_tab_changed runs just when the index really changes, so the card tabs are refreshed
        // here for a state that alters the filters alone.
        refresh_value_tabs();
    } catch (...) {
        // Left set, the flag would silence emit_nav from then on.
        applying_sub_state_ = false;
        throw;
    }
    applying_sub_state_ = false;
}

// resizeEvent looks at the current tab alone, so a grid that was hidden while the window changed
// width catches up when its tab is opened.
void SkillsPage::on_tab_changed(int index) {
    if (index == SKILLS_TAB_SKILLS && skills_view_mode_ == QStringLiteral("grid")) skills_tab_->refresh();
    if (index == SKILLS_TAB_PROFESSIONS && prof_view_mode_ == QStringLiteral("grid"))
        professions_tab_->refresh();
    emit_nav();
}

// The name is copied into a std::string and the manager is shared, so the thread needs nothing
// from the page and may outlast it. No result is posted back.
void SkillsPage::on_skill_value_edited(const QString& name, double value) {
    std::shared_ptr<skills::SkillDataManager> manager = manager_;
    std::string skill = name.toStdString();
    start_thread(
        "skills-correction", [manager, skill, value] { manager->apply_correction(skill, value); }, true);
}

void SkillsPage::resizeEvent(QResizeEvent* event) {
    PageBase::resizeEvent(event);
    // A rebuild of 165 cards costs far more than a frame; the grid only needs
    // one when the cards per row change.
    int index = tabs_->currentIndex();
    // If the width grows but the same number of cards fits in a row, columns_changed() spares the
    // rebuild. The other card tab is not touched; on_tab_changed refreshes it when it is shown.
    if (index == SKILLS_TAB_SKILLS && skills_view_mode_ == QStringLiteral("grid")) {
        if (skills_tab_->columns_changed()) skills_tab_->refresh();
    } else if (index == SKILLS_TAB_PROFESSIONS && prof_view_mode_ == QStringLiteral("grid")) {
        if (professions_tab_->columns_changed()) professions_tab_->refresh();
    }
}

}  // namespace vardant::ui
