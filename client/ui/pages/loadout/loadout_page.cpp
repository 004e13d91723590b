/*
 * Runs the loadout editor: it moves records between the sync store and the tabs, evaluates them on
 * a worker and exchanges them with the account. The stored record is reached through
 * sync_.current(); apply_loadout_to_ui shows it and build_loadout_from_ui reads the widgets back.
 * An edit sets dirty_ and restarts the autosave timer, and auto_save stores the built record and
 * may send a push. Account calls run on worker threads, and their answers come back to the GUI
 * thread, where hold_ keeps them waiting while a question about a record is open. applying_ mutes
 * the edit handlers while the page itself fills widgets.
 */
#include "client/ui/pages/loadout/loadout_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <utility>

#include "client/api/access_token_source.h"
#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/core/unicode_text.h"
#include "client/loadout/evaluation_worker.h"
#include "client/loadout/loadout_editing.h"
#include "client/loadout/loadout_events.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/loadout_store.h"
#include "client/platform/file_system.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/gui_post.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/loadout/accessories_tab.h"
#include "client/ui/pages/loadout/armor_tab.h"
#include "client/ui/pages/loadout/healing_tab.h"
#include "client/ui/pages/loadout/import_dialog.h"
#include "client/ui/pages/loadout/set_bar.h"
#include "client/ui/pages/loadout/settings_tab.h"
#include "client/ui/pages/loadout/share_dialog.h"
#include "client/ui/pages/loadout/stats_panel.h"
#include "client/ui/pages/loadout/tab_parts.h"
#include "client/ui/pages/loadout/weapon_tab.h"
#include "client/ui/scrolled_tab.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {
namespace {

log::Logger& loadout_log() { return log::get_logger("Loadout"); }

// Each key names both a member of the record's Markup and a markup box on one of the gear tabs.
// The page uses markup_box(k) for these keys without a null check, so a key may be added here only
// together with its row.
const QStringList FLAT_MARKUPS{"Weapon",   "Ammo",   "Amplifier", "Scope",    "Sight",    "ScopeSight",
                               "Absorber", "Matrix", "Implant",   "ArmorSet", "PlateSet", "HealingTool"};

QString new_identity() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The widget of `key` on the gear tab that has it; null when none has.
template <typename T>
T* in_gear_tabs(const std::array<LoadoutGearTab*, 3>& tabs,
                T* (LoadoutGearTab::*lookup)(const QString&) const, const QString& key) {
    // Tabs are asked in order and the first match wins, so a key should stand on one tab only.
    for (LoadoutGearTab* tab : tabs)
        if (T* found = (tab->*lookup)(key)) return found;
    return nullptr;
}

}  // namespace

LoadoutPageSeams default_loadout_page_seams() {
    LoadoutPageSeams seams;
    seams.evaluator_factory =
        [](std::optional<std::filesystem::path> path) -> std::unique_ptr<loadout::LoadoutEvaluator> {
        return loadout::make_loadout_calculator(std::move(path));
    };
    seams.cache_dir = api::CACHE_DIR();
    return seams;
}

LoadoutPage::LoadoutPage(LoadoutPageArgs args, LoadoutPageSeams seams, QWidget* parent)
    : PageBase(parent), args_(std::move(args)), seams_(std::move(seams)), sync_(seams_.cache_dir) {
    // Timers are made before build_ui, because the signals connected there end in slots that start
    // them. The reference data comes last: its answer calls populate, which touches the finished
    // tabs.
    recalc_timer_ = new QTimer(this);
    recalc_timer_->setSingleShot(true);
    recalc_timer_->setInterval(seams_.timing.recalc);
    connect(recalc_timer_, &QTimer::timeout, this, &LoadoutPage::recalculate);
    // A quick evaluation shows no waiting state; a slow one says it is under way.
    waiting_timer_ = new QTimer(this);
    waiting_timer_->setSingleShot(true);
    waiting_timer_->setInterval(seams_.timing.waiting);
    connect(waiting_timer_, &QTimer::timeout, this, [this] { stats_->show_waiting(true); });
    autosave_timer_ = new QTimer(this);
    autosave_timer_->setSingleShot(true);
    autosave_timer_->setInterval(seams_.timing.autosave);
    // An edit stays unsaved while a question about it is open; what it became
    // by the answer (discarded, replaced, still wanted) decides the save.
    connect(autosave_timer_, &QTimer::timeout, this, [this] {
        hold_.run_or_hold([this] {
            if (dirty_) auto_save();
        });
    });
    // Started by populate and not here, so no poll runs before the list is loaded. It repeats, but
    // poll_loadouts stops it for the length of a fetch, so two polls do not overlap.
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(seams_.timing.poll);
    connect(poll_timer_, &QTimer::timeout, this, &LoadoutPage::poll_loadouts);
    build_ui();
    connect(&args_.app_signals, &AppSignals::auth_state_changed, this, &LoadoutPage::on_auth_changed);
    load_reference_data();
}

LoadoutPage::~LoadoutPage() = default;

// ---------------------------------------------------------------- layout

void LoadoutPage::build_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(6);

    auto* toolbar = new QHBoxLayout;
    toolbar->addWidget(new QLabel(QStringLiteral("Loadout:")));
    list_box_ = new QComboBox;
    list_box_->setMinimumWidth(250);
    toolbar->addWidget(list_box_);
    connect(list_box_, &QComboBox::currentIndexChanged, this, &LoadoutPage::on_loadout_selected);
    auto* new_button = new QPushButton(QStringLiteral("New"));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"));
    auto* set_active = new QPushButton(QStringLiteral("Set as Active for Hunt"));
    connect(new_button, &QPushButton::clicked, this, &LoadoutPage::on_new);
    connect(refresh, &QPushButton::clicked, this, [this] {
        // Only the button sets this flag; refreshes at start or after a sign-in leave it alone and
        // end silently. Whichever path ends the refresh takes the flag and shows one message.
        announce_refresh_ = true;
        on_refresh();
    });
    connect(set_active, &QPushButton::clicked, this, &LoadoutPage::on_set_active);
    toolbar->addWidget(new_button);
    toolbar->addWidget(refresh);
    toolbar->addWidget(set_active);
    more_ = new QToolButton;
    more_->setText(QStringLiteral("..."));
    more_->setToolTip(QStringLiteral("More actions"));
    // Scoped to the button: its menu would take the letter spacing too.
    more_->setStyleSheet(QStringLiteral("QToolButton { padding: 6px 8px; letter-spacing: 2px; }"));
    auto* menu = new QMenu(more_);
    menu->addAction(QStringLiteral("Clone"), this, &LoadoutPage::on_clone);
    menu->addAction(QStringLiteral("Import"), this, &LoadoutPage::on_import);
    menu->addAction(QStringLiteral("Export"), this, &LoadoutPage::on_export);
    menu->addAction(QStringLiteral("Share"), this, &LoadoutPage::on_share);
    menu->addSeparator();
    menu->addAction(icons::svg_icon(QString::fromLatin1(icons::TRASH), QString::fromLatin1(theme::ERROR), 16),
                    QStringLiteral("Delete"), this, &LoadoutPage::on_delete);
    connect(more_, &QToolButton::clicked, this,
            [this, menu] { menu->popup(more_->mapToGlobal(more_->rect().bottomLeft())); });
    toolbar->addWidget(more_);
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    status_ = muted(QString(), 11);
    status_->setObjectName(QStringLiteral("loadout_status"));
    status_->setWordWrap(true);
    status_->hide();
    layout->addWidget(status_);

    // Containers first, each under its parent, then what they hold: a filled
    // widget moved under another is restyled whole (see add_scrolled_tab).
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);
    auto* tabs_holder = new QWidget(splitter);
    splitter->addWidget(tabs_holder);
    auto* tabs_layout = new QVBoxLayout(tabs_holder);
    tabs_layout->setContentsMargins(0, 0, 8, 0);
    tabs_ = new QTabWidget(tabs_holder);
    tabs_layout->addWidget(tabs_);
    const std::chrono::milliseconds hide = seams_.timing.suggestion_hide;
    const auto tab = [this](const QString& title, auto make) {
        return add_scrolled_tab(tabs_, title, QFrame::NoFrame, make);
    };
    weapon_ =
        tab(QStringLiteral("Weapon"), [hide](QWidget* parent) { return new LoadoutWeaponTab(hide, parent); });
    armor_ =
        tab(QStringLiteral("Armor"), [hide](QWidget* parent) { return new LoadoutArmorTab(hide, parent); });
    healing_ = tab(QStringLiteral("Healing"),
                   [hide](QWidget* parent) { return new LoadoutHealingTab(hide, parent); });
    accessories_ = tab(QStringLiteral("Accessories"),
                       [hide](QWidget* parent) { return new LoadoutAccessoriesTab(hide, parent); });
    settings_ =
        tab(QStringLiteral("Settings"), [](QWidget* parent) { return new LoadoutSettingsTab(parent); });
    auto* stats_area = new QScrollArea(splitter);
    stats_area->setFrameShape(QFrame::NoFrame);
    stats_area->setWidgetResizable(true);
    stats_area->setMinimumWidth(300);
    splitter->addWidget(stats_area);
    stats_ = new LoadoutStatsPanel(stats_area->viewport());
    stats_area->setWidget(stats_);
    splitter->setSizes({600, 350});

    // The tabs say what was edited; the page decides what follows (nothing
    // while it shows a record).
    for (LoadoutGearTab* tab : gear_tabs()) {
        // Edits on the gear tabs and in the settings start a delayed recalculation; accessories
        // edits further down go to note_change, which marks them for saving without one.
        connect(tab, &LoadoutGearTab::changed, this, &LoadoutPage::schedule_recalc);
        connect_set_bar(tab->section(), tab->set_bar());
    }
    // Another weapon can change the dependent fields and the label in the list. While a record is
    // being applied both are skipped, as apply_loadout_to_ui calls update_weapon_fields itself
    // once the other widgets are filled.
    connect(weapon_, &LoadoutWeaponTab::weapon_changed, this, [this] {
        if (applying_) return;
        weapon_->update_weapon_fields();
        update_list_label();
    });
    connect(accessories_, &LoadoutAccessoriesTab::changed, this, &LoadoutPage::note_change);
    // An ability belongs to the pet it was chosen for, so an edited name drops it before the
    // change is noted.
    connect(accessories_, &LoadoutAccessoriesTab::pet_name_edited, this, [this] {
        if (applying_) return;
        accessories_->forget_pet_effect();
        note_change();
    });
    connect_set_bar(QStringLiteral("Accessories"), accessories_->set_bar());
    connect(settings_, &LoadoutSettingsTab::changed, this, &LoadoutPage::schedule_recalc);
}

void LoadoutPage::connect_set_bar(const QString& section, LoadoutSetBar* bar) {
    // Both maps need an entry for each section: refresh_set_bar uses at() on set_bars_ and would
    // throw for a section without a bar. The index starts at 0 and apply_loadout_to_ui replaces it
    // from the record.
    set_bars_[section] = bar;
    active_set_[section] = 0;
    connect(bar, &LoadoutSetBar::set_chosen, this,
            [this, section](std::size_t index) { switch_set(section, index); });
    connect(bar, &LoadoutSetBar::add_requested, this, [this, section] { add_set(section); });
    connect(bar, &LoadoutSetBar::rename_requested, this, [this, section] { rename_set(section); });
    connect(bar, &LoadoutSetBar::delete_requested, this, [this, section] { delete_set(section); });
}

std::array<LoadoutGearTab*, 3> LoadoutPage::gear_tabs() const { return {weapon_, armor_, healing_}; }

// Null for "Accessories", whose tab is not a LoadoutGearTab; put_section relies on that to leave
// out the enhancers.
LoadoutGearTab* LoadoutPage::gear_tab(const QString& section) const {
    for (LoadoutGearTab* tab : gear_tabs())
        if (tab->section() == section) return tab;
    return nullptr;
}

// ---------------------------------------------------------------- accessors

FuzzyLineEdit* LoadoutPage::field(const QString& key) const {
    return in_gear_tabs(gear_tabs(), &LoadoutGearTab::field, key);
}
QDoubleSpinBox* LoadoutPage::markup_box(const QString& key) const {
    return in_gear_tabs(gear_tabs(), &LoadoutGearTab::markup_box, key);
}
QWidget* LoadoutPage::markup_container(const QString& key) const {
    return in_gear_tabs(gear_tabs(), &LoadoutGearTab::markup_container, key);
}
QWidget* LoadoutPage::row(const QString& key) const {
    return in_gear_tabs(gear_tabs(), &LoadoutGearTab::row, key);
}
QComboBox* LoadoutPage::set_list(const QString& section) const {
    const auto it = set_bars_.find(section);
    return it == set_bars_.end() ? nullptr : it->second->list();
}

// ---------------------------------------------------------------- record

Json LoadoutPage::build_loadout_from_ui() const {
    // Some members are taken from the stored record and not from widgets: Id, Name, Sets and the
    // per-piece markups. Without a current record they fall back to null, "New Loadout" and empty
    // containers. Other stored members, such as share_code and public, are not copied, which is
    // why on_export adds them.
    const auto key = sync_.current();
    const Json* current = key ? sync_.record(*key) : nullptr;
    Json record = Json::object();
    record["Id"] = current != nullptr ? current->value("Id", Json(nullptr)) : Json(nullptr);
    const Json* name = current != nullptr ? member_at(*current, {"Name"}) : nullptr;
    record["Name"] = name != nullptr && name->is_string() && !name->get<std::string>().empty()
                         ? *name
                         : Json("New Loadout");
    record["Properties"] = settings_->properties_json();
    Json& gear = record["Gear"];
    gear["Weapon"] = weapon_->gear_json();
    gear["Armor"] = armor_->gear_json();
    gear["Healing"] = healing_->gear_json();
    accessories_->write_gear(gear);
    const Json* sets = current != nullptr ? member_at(*current, {"Sets"}) : nullptr;
    if (sets != nullptr && sets->is_object()) {
        // Copied as stored: the active entry does not yet hold what is on screen. store_live_sets
        // folds that in before a save, and switch_set does so for its section before it leaves a
        // set.
        record["Sets"] = *sets;
    } else {
        record["Sets"] = Json::object();
        for (std::string_view s : loadout::SET_SECTIONS) record["Sets"][std::string(s)] = Json::array();
    }
    record["Skill"] = settings_->skill_json();
    Json& markup = record["Markup"];
    for (const QString& k : FLAT_MARKUPS) markup[to_utf8(k)] = number_json(markup_box(k)->value());
    const Json* armors = current != nullptr ? member_at(*current, {"Markup", "Armors"}) : nullptr;
    const Json* plates = current != nullptr ? member_at(*current, {"Markup", "Plates"}) : nullptr;
    markup["Armors"] = armors != nullptr && armors->is_object() ? *armors : Json::object();
    markup["Plates"] = plates != nullptr && plates->is_object() ? *plates : Json::object();
    return record;
}

void LoadoutPage::apply_loadout_to_ui(const Json& record) {
    // The order below matters. Names go in first, because an edited name can reset its markup box
    // to 100, then the stored markups, and near the end the update calls that settle which boxes
    // and rows apply. applying_ stays set throughout, so none of this counts as an edit.
    applying_ = true;
    for (LoadoutGearTab* tab : gear_tabs()) tab->show_names(record);
    for (LoadoutGearTab* tab : gear_tabs()) tab->show_enhancers(record);
    settings_->show_record(record);
    for (const QString& k : FLAT_MARKUPS)
        markup_box(k)->setValue(number_at(record, {"Markup", to_utf8(k).c_str()}, 100));
    accessories_->show_record(record);
    for (std::string_view section : loadout::SET_SECTIONS) {
        const QString name = qs(std::string(section));
        // refresh_set_bar reads the sets from the current record in sync_, not from `record`, so
        // sync_ has to point at the same record before this method runs; take_up sees to that.
        active_set_[name] = loadout::active_set_on_apply(record, section);
        refresh_set_bar(name);
    }
    weapon_->update_scope_sight();
    weapon_->update_weapon_fields();
    armor_->update_markups();
    healing_->update_markups();
    applying_ = false;
    // The widgets now show the stored record, so nothing is left to save. The recalculation is
    // called directly because schedule_recalc was muted while the fields were filled.
    dirty_ = false;
    recalculate();
}

// ---------------------------------------------------------------- sets

void LoadoutPage::refresh_set_bar(const QString& section) {
    const auto key = sync_.current();
    const Json* record = key ? sync_.record(*key) : nullptr;
    const Json* entries =
        record != nullptr ? member_at(*record, {"Sets", to_utf8(section).c_str()}) : nullptr;
    const std::size_t count = entries != nullptr && entries->is_array() ? entries->size() : 0;
    QStringList labels;
    // Labels are built from two sets up; with one set or none the bar gets an empty list.
    if (count >= 2)
        for (std::size_t i = 0; i < count; ++i) labels << qs(loadout::set_entry_label((*entries)[i], i));
    set_bars_.at(section)->show_sets(labels, active_set_[section]);
}

void LoadoutPage::delete_set(const QString& section) {
    const auto key = sync_.current();
    Json* record = key ? sync_.record(*key) : nullptr;
    if (record == nullptr) return;
    // The stored record is changed in place and the result is the index of the set to show next;
    // no value means that the screen stays as it is.
    const auto active = loadout::delete_set(*record, to_utf8(section), active_set_[section]);
    if (!active) return;
    active_set_[section] = *active;
    put_section(section, (*record)["Sets"][to_utf8(section)][*active]);
    refresh_set_bar(section);
    // put_section mutes the edit handlers, so the change has to be noted and recalculated by hand;
    // switch_set does the same.
    note_change();
    recalculate();
}

void LoadoutPage::store_live_sets(Json& built) const {
    for (std::string_view section : loadout::SET_SECTIONS) {
        const auto active = active_set_.find(qs(std::string(section)));
        // built is source and target at once: its own gear fields go into the active entry of its
        // own Sets. A section without a known index counts as 0.
        loadout::store_live_section(built, built, section, active == active_set_.end() ? 0 : active->second);
    }
}

void LoadoutPage::rename_set(const QString& section) {
    // Looked up, not indexed: a record without sets must not gain an empty member.
    const auto active_entry = [this, &section]() -> Json* {
        const auto key = sync_.current();
        Json* record = key ? sync_.record(*key) : nullptr;
        if (record == nullptr) return nullptr;
        const auto sets = record->find("Sets");
        if (sets == record->end() || !sets->is_object()) return nullptr;
        const auto list_json = sets->find(to_utf8(section));
        const std::size_t active = active_set_[section];
        if (list_json == sets->end() || !list_json->is_array() || active >= list_json->size()) return nullptr;
        return &(*list_json)[active];
    };
    // Checked before the dialog opens, so a loadout without sets raises no question.
    const Json* entry = active_entry();
    if (entry == nullptr) return;
    QString old = qs(string_at(*entry, {"name"}));
    // An unnamed set is offered under its place, counted from 1: the entry at index 1 becomes "Set
    // 2".
    if (old.isEmpty()) old = QStringLiteral("Set %1").arg(active_set_[section] + 1);
    const auto key = sync_.current();
    std::optional<QString> answer;
    {
        const auto asking = hold_.open();
        answer = args_.dialogs.get_text(this, QStringLiteral("Rename Set"), QStringLiteral("Name:"), old);
    }
    // Found again: the record is not held across the dialog's event loop.
    Json* renamed = sync_.current() == key ? active_entry() : nullptr;
    // Cancelled, blank, another loadout current or the entry gone: the name stays as it was.
    if (!answer || answer->trimmed().isEmpty() || renamed == nullptr) return;
    (*renamed)["name"] = to_utf8(answer->trimmed());
    refresh_set_bar(section);
    note_change();
}

void LoadoutPage::add_set(const QString& section) {
    const auto key = sync_.current();
    Json* record = key ? sync_.record(*key) : nullptr;
    if (record == nullptr) return;
    // The fields on screen are handed over as a built record, so edits not saved yet take part.
    // The screen itself stays as it is; only the index and the bar follow.
    const auto active =
        loadout::add_set(*record, build_loadout_from_ui(), to_utf8(section), active_set_[section]);
    if (!active) return;
    active_set_[section] = *active;
    refresh_set_bar(section);
    note_change();
}

void LoadoutPage::put_section(const QString& section, const Json& entry) {
    // The entry is put into a copy built from the screen rather than shown directly, so the tabs'
    // show methods can read it at the usual paths of a whole record.
    Json shown = build_loadout_from_ui();
    loadout::put_set_into_record(shown, to_utf8(section), entry);
    // Only the section's fields take the set; the rest stays as it is.
    applying_ = true;
    LoadoutGearTab* tab = gear_tab(section);
    if (section != QLatin1String("Accessories")) {
        if (tab != nullptr) tab->show_names(shown);
    } else {
        accessories_->show_set(shown);
    }
    if (tab != nullptr) tab->show_enhancers(shown);
    // The whole list is written back, yet a figure the entry did not change came from the same box
    // and so does not move it. A key absent from Markup leaves its box alone.
    for (const QString& k : FLAT_MARKUPS)
        if (shown["Markup"].contains(to_utf8(k)))
            markup_box(k)->setValue(number_at(shown, {"Markup", to_utf8(k).c_str()}, 100));
    if (section == QLatin1String("Weapon")) weapon_->update_weapon_fields();
    armor_->update_markups();
    healing_->update_markups();
    applying_ = false;
}

void LoadoutPage::switch_set(const QString& section, std::size_t index) {
    const auto key = sync_.current();
    Json* record = key ? sync_.record(*key) : nullptr;
    if (record == nullptr) return;
    const Json* entries = member_at(*record, {"Sets", to_utf8(section).c_str()});
    // The set already on screen is refused too: showing its stored entry again would overwrite
    // edits made since.
    if (entries == nullptr || !entries->is_array() || index >= entries->size() ||
        index == active_set_[section])
        return;
    // The screen goes into the old set before active_set_ moves on. With set 0 active and 1
    // chosen, the fields are stored in entry 0, the index becomes 1 and entry 1 is shown; the
    // other order would write the old fields over entry 1.
    loadout::store_live_section(*record, build_loadout_from_ui(), to_utf8(section), active_set_[section]);
    active_set_[section] = index;
    put_section(section, (*record)["Sets"][to_utf8(section)][index]);
    refresh_set_bar(section);
    note_change();
    recalculate();
}

// ---------------------------------------------------------------- recalculation

void LoadoutPage::schedule_recalc() {
    if (applying_) return;
    note_change();
    // Starting a running timer begins its wait anew, so a burst of typing leads to one
    // recalculation after the last edit.
    recalc_timer_->start();
}

void LoadoutPage::note_change() {
    if (applying_) return;
    dirty_ = true;
    autosave_timer_->start();
}

void LoadoutPage::recalculate() {
    recalc_timer_->stop();
    // The current record is the active one: its figures go to the hunt too.
    const auto key = sync_.current();
    const Json* current = key ? sync_.record(*key) : nullptr;
    bool publish = false;
    if (current != nullptr) {
        const auto id = loadout::record_id_text(*current);
        const auto active = args_.config.active_loadout_id();
        // Published when the ids are equal, or when neither exists. Current "a1" with active "a1"
        // publishes; a current record without an id while "a1" is active does not.
        publish = (id && active && *id == *active) || (!id && !active);
    }
    request_evaluation(publish ? Publish::when_shown_succeeds : Publish::no);
}

// The order of the Publish enumerators carries meaning: std::max keeps the stronger of the waiting
// and the new wish, so an ordinary recalculation that overtakes on_set_active's request still
// publishes.
void LoadoutPage::request_evaluation(Publish publish) {
    // The worker is made at the first request. Its answer is posted to the GUI thread, and the
    // QPointer drops it when the page is gone by then.
    if (!evaluation_) {
        QPointer<LoadoutPage> page(this);
        evaluation_ = std::make_unique<loadout::EvaluationWorker>(
            "loadout-eval", [page](loadout::EvaluationWorker::Answer answer) {
                post_to_gui(page, [answer = std::move(answer)](LoadoutPage& shown) mutable {
                    shown.on_evaluated(std::move(answer));
                });
            });
    }
    // A publication asked for stays asked for until an answer delivers it.
    pending_publish_ = std::max(pending_publish_, publish);
    loadout::EvaluationWorker::Request request;
    // The first record is the screen and the second, when present, the active loadout;
    // on_evaluated reads the answers by these places.
    request.records.push_back(build_loadout_from_ui());
    published_record_.reset();
    if (pending_publish_ != Publish::no && args_.event_bus != nullptr) {
        if (const Json* active = get_active_loadout()) {
            // A copy, so that the record published later is the one the figures were worked out
            // from, even if the stored one is edited meanwhile. Before the reference data has
            // arrived it is published without figures.
            published_record_ = *active;
            if (entities_) request.records.push_back(*active);
        }
    }
    request.entities = entities_;
    const std::string configured = args_.config.js_utils_path();
    std::optional<std::filesystem::path> path;
    if (!configured.empty()) path = std::filesystem::path(configured);
    // Factory and path are copied into the lambda, so that the worker can build the calculator
    // without touching the page or the config.
    request.make_evaluator = [factory = seams_.evaluator_factory,
                              path]() -> std::shared_ptr<loadout::LoadoutEvaluator> {
        if (!factory) throw std::runtime_error("no calculator");
        return factory(path);
    };
    awaited_ = evaluation_->submit(std::move(request));
    // A timer already running is left alone: restarting it with each request would keep the
    // waiting state from showing while edits keep coming.
    if (!waiting_timer_->isActive() && !stats_->is_waiting()) waiting_timer_->start();
}

void LoadoutPage::on_evaluated(loadout::EvaluationWorker::Answer answer) {
    if (answer.generation != awaited_) return;  // a newer request is on its way
    answered_ = answer.generation;
    waiting_timer_->stop();
    stats_->show_waiting(false);
    // Taken only past the generation check, so a superseded answer leaves the wish for the newest
    // one to deliver.
    const Publish publish = std::exchange(pending_publish_, Publish::no);
    std::optional<Json> published = std::exchange(published_record_, std::nullopt);
    bool shown_ok = false;
    if (answer.setup_failure) {
        loadout_log().error("JS bridge init failed: {}", *answer.setup_failure);
        stats_->show_problem(QString::fromStdString(*answer.setup_failure));
    } else if (const auto& shown = answer.evaluations.front(); !shown.failure.empty()) {
        loadout_log().error("Calculation error: {}", shown.failure);
        stats_->show_problem(
            QStringLiteral("Calculation error: %1").arg(QString::fromStdString(shown.failure)));
    } else {
        shown_ok = true;
        ++evaluations_;
        stats_->show_problem({});
        stats_->show_stats(&shown.stats);
    }
    // With Publish::always the record goes out even if the loadout on screen failed; otherwise a
    // failure there holds it back. A failed second evaluation does not stop it: the event then
    // carries no figures.
    if (published && (publish == Publish::always || shown_ok)) {
        std::optional<loadout::LoadoutStats> stats;
        if (answer.evaluations.size() > 1 && answer.evaluations[1].failure.empty())
            stats = std::move(answer.evaluations[1].stats);
        publish_active_loadout(std::move(*published), std::move(stats));
    }
    emit recalculated();
}

void LoadoutPage::publish_active_loadout(Json active, std::optional<loadout::LoadoutStats> stats) {
    if (args_.event_bus == nullptr) return;
    loadout::ActiveLoadoutChanged event;
    // Read before the next line moves the record away.
    event.weapon_name = to_utf8(qs(string_at(active, {"Gear", "Weapon", "Name"})).trimmed());
    event.loadout = std::move(active);
    event.stats = std::move(stats);
    args_.event_bus->publish(loadout::active_loadout_changed_event, event);
}

// ---------------------------------------------------------------- reference data

void LoadoutPage::load_reference_data() {
    // The worker gets its own shared_ptr to the client and returns a function that runs later on
    // the GUI thread. If a getter throws, run_worker logs it and populate is not called from here.
    std::shared_ptr<api::DataClient> data = args_.data_client;
    run_worker("loadout-data", "Reference data load failed: {}",
               [data]() -> std::function<void(LoadoutPage&)> {
                   auto entities = std::make_shared<loadout::LoadoutEntities>();
                   if (data) {
                       (*entities)["weapons"] = data->get_weapons();
                       (*entities)["amplifiers"] = data->get_amplifiers();
                       (*entities)["scopes_sights"] = data->get_scopes_and_sights();
                       (*entities)["absorbers"] = data->get_absorbers();
                       (*entities)["implants"] = data->get_implants();
                       (*entities)["armor_sets"] = data->get_armor_sets();
                       (*entities)["armors"] = data->get_armors();
                       (*entities)["armor_platings"] = data->get_armor_platings();
                       (*entities)["enhancers"] = data->get_enhancers();
                       (*entities)["medical_tools"] = data->get_medical_tools();
                       (*entities)["clothing"] = data->get_clothing();
                       (*entities)["pets"] = data->get_pets();
                       (*entities)["stimulants"] = data->get_stimulants();
                       (*entities)["effects"] = data->get_effects();
                   }
                   // A list that came back null becomes an empty array, so the tabs can walk it
                   // without a null check. Without a client the map itself stays empty.
                   for (auto& [name, list] : *entities)
                       if (!list) list = std::make_shared<const Json>(Json::array());
                   return [entities](LoadoutPage& page) { page.populate(entities); };
               });
}

void LoadoutPage::populate(std::shared_ptr<const loadout::LoadoutEntities> entities) {
    entities_ = std::move(entities);
    weapon_->populate(entities_);
    armor_->populate(*entities_);
    healing_->populate(*entities_);
    accessories_->populate(entities_);
    weapon_->update_weapon_fields();
    accessories_->refresh();

    sync_.load();
    // The stored list is shown at once, then on_refresh asks the account. populated_ is set last,
    // so a sign-in reported earlier starts no refresh of its own.
    if (!sync_.entries().empty()) rebuild_list();
    on_refresh();
    poll_timer_->start();
    populated_ = true;
}

// ---------------------------------------------------------------- list and sync

bool LoadoutPage::signed_in() const { return args_.auth && args_.auth->is_authenticated(); }

void LoadoutPage::restyle_list() {
    const QSignalBlocker blocker(list_box_);
    const auto& entries = sync_.entries();
    // Row i of the box stands for entry i of sync_, a rule the methods that add, remove or rebuild
    // rows keep.
    for (int i = 0; i < list_box_->count() && i < static_cast<int>(entries.size()); ++i) {
        const Json& record = entries[static_cast<std::size_t>(i)].record;
        const bool starred = loadout::LoadoutSync::is_starred(record, args_.config.active_loadout_id());
        list_box_->setItemText(
            i, (starred ? QStringLiteral("★ ") : QString()) + qs(loadout::get_loadout_label(record)));
        list_box_->setItemData(i, QColor(QLatin1String(starred ? theme::ACCENT : theme::TEXT)),
                               Qt::ForegroundRole);
    }
}

void LoadoutPage::rebuild_list() {
    {
        // Clearing and refilling moves the current index, and such a move would enter
        // on_loadout_selected and could ask about unsaved changes. Rows start blank; restyle_list
        // writes their text.
        const QSignalBlocker blocker(list_box_);
        list_box_->clear();
        for (std::size_t i = 0; i < sync_.entries().size(); ++i) list_box_->addItem(QString());
    }
    restyle_list();
    const auto& entries = sync_.entries();
    if (entries.empty()) return;
    // The active loadout is preferred and row 0 is the fallback. With the active id at entry 2,
    // row 2 is taken; without a match, or without an active id, row 0.
    std::size_t chosen = 0;
    if (const auto active = args_.config.active_loadout_id())
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (loadout::record_id_text(entries[i].record) == active) {
                chosen = i;
                break;
            }
    {
        const QSignalBlocker blocker(list_box_);
        list_box_->setCurrentIndex(static_cast<int>(chosen));
    }
    take_up(chosen);
}

void LoadoutPage::take_up(std::size_t index) {
    if (index >= sync_.entries().size()) return;
    // Edits still on screen are given up here; a caller that wants them kept has to save first.
    dirty_ = false;
    sync_.set_current(sync_.entries()[index].key);
    apply_loadout_to_ui(sync_.entries()[index].record);
}

void LoadoutPage::update_list_label() {
    const auto key = sync_.current();
    if (!key) return;
    const auto index = sync_.index_of(*key);
    if (!index || list_box_->currentIndex() < 0) return;
    // The label comes from the screen, so it follows a weapon that is not saved yet; the star is
    // judged by the stored record.
    Json shown = build_loadout_from_ui();
    const Json* record = sync_.record(*key);
    const bool starred =
        record != nullptr && loadout::LoadoutSync::is_starred(*record, args_.config.active_loadout_id());
    const QSignalBlocker blocker(list_box_);
    list_box_->setItemText(static_cast<int>(*index), (starred ? QStringLiteral("★ ") : QString()) +
                                                         qs(loadout::get_loadout_label(shown)));
}

void LoadoutPage::on_loadout_selected(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sync_.entries().size()) return;
    const auto key = sync_.current();
    const Json* current = key ? sync_.record(*key) : nullptr;
    if (dirty_ && current != nullptr) {
        const QString label = qs(loadout::get_loadout_label(*current));
        std::optional<std::size_t> answer;
        {
            const auto asking = hold_.open();
            answer = args_.dialogs.ask(
                this, QMessageBox::Question, QStringLiteral("Unsaved Changes"),
                QStringLiteral("\"%1\" has unsaved changes.\n\nSave before switching?").arg(label),
                {DialogButton::of(QMessageBox::Save), DialogButton::of(QMessageBox::Discard),
                 DialogButton::of(QMessageBox::Cancel)},
                0);
        }
        // The answers count in button order: 0 saves, 1 discards, 2 cancels, and a closed question
        // counts as cancel. The selection is then put back on the old row with signals blocked, or
        // the question would come up again.
        if (!answer || *answer == 2) {
            const QSignalBlocker blocker(list_box_);
            if (const auto at_index = sync_.index_of(*key))
                list_box_->setCurrentIndex(static_cast<int>(*at_index));
            return;
        }
        // Works on the old loadout, since take_up has not moved the current key yet.
        if (*answer == 0) auto_save();
    }
    take_up(static_cast<std::size_t>(index));
}

void LoadoutPage::auto_save() {
    // This save makes a waiting timer needless. Without a current record nothing is stored and
    // dirty_ stays as it is.
    autosave_timer_->stop();
    const auto key = sync_.current();
    if (!key || sync_.record(*key) == nullptr) return;
    dirty_ = false;
    Json built = build_loadout_from_ui();
    // Without this step the active sets would be stored with the fields they had when they were
    // last left.
    store_live_sets(built);
    auto push = sync_.save(*key, built, signed_in());
    if (push) send_push(std::move(*push));
}

void LoadoutPage::send_push(loadout::LoadoutPush push, const char* failure_line) {
    std::shared_ptr<api::VardantClient> client = args_.vardant_client;
    // The line is used as a format string and needs one {} for the error's text.
    const std::string line = failure_line != nullptr ? failure_line : "Auto-save push failed: {}";
    run_worker("loadout-save", line.c_str(), [client, push, line]() -> std::function<void(LoadoutPage&)> {
        std::optional<Json> answer;
        std::string failure;
        // Caught here rather than in run_worker, which would skip the GUI step: finish_push has to
        // run after a failure too, with no answer, so that sync_ learns that the push is over.
        try {
            if (client)
                answer = push.create ? client->create_loadout(push.body)
                                     : client->save_loadout(push.id, push.body);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        return [push, answer, failure, line](LoadoutPage& page) {
            if (!failure.empty()) loadout_log().error(fmt::runtime(line), failure);
            page.finish_push(push, answer);
        };
    });
}

void LoadoutPage::finish_push(const loadout::LoadoutPush& push, const std::optional<Json>& answer) {
    auto done = sync_.finish_push(push, answer, signed_in());
    // The account may give a record another id than the one it was sent with. If the config names
    // the old id as active, it is moved to the new one and saved, or the active loadout would no
    // longer be found.
    if (done.id_changed) {
        const auto old_id = loadout::loadout_id_text(done.id_changed->first);
        const auto active = args_.config.active_loadout_id();
        if (old_id && active && *active == *old_id) {
            args_.config.set_active_loadout_id(loadout::loadout_id_text(done.id_changed->second));
            save_config(args_.config, args_.config_path);
        }
    }
    if (done.orphan) delete_on_account(std::move(*done.orphan));
    if (done.follow_up) send_push(std::move(*done.follow_up));
    // A refresh put off by on_refresh starts once the save it waited for is over and no other is
    // in flight; a follow-up push that is still out delays it further.
    if (refresh_after_ == push.key && !sync_.save_in_flight()) {
        refresh_after_.reset();
        fetch_account_list();
    }
}

void LoadoutPage::on_refresh() {
    if (announce_refresh_ && signed_in()) show_status(QStringLiteral("Refreshing from your account..."));
    if (dirty_ && sync_.current()) {
        // Unsaved edits go out first, so the list that comes back holds them.
        const auto key = sync_.current();
        auto_save();
        // The list is fetched only after the push has come back: finish_push sees refresh_after_
        // and goes on. announce_refresh_ stays set meanwhile, so the closing message appears with
        // that later answer.
        if (signed_in() && sync_.save_in_flight()) {
            refresh_after_ = key;
            return;
        }
    }
    if (!signed_in()) {
        // Signed out, the copy on this computer is the source; with nothing to reload, the list on
        // screen is kept.
        const bool reloaded = sync_.reload_from_cache();
        if (reloaded) rebuild_list();
        if (std::exchange(announce_refresh_, false)) {
            show_status(
                reloaded ? QStringLiteral("Not signed in: the list was reloaded from the loadouts saved on "
                                          "this computer. Sign in to load your account's loadouts.")
                         : QStringLiteral("Not signed in: there are no loadouts saved on this computer to "
                                          "reload. Sign in to load your account's loadouts."));
        }
        return;
    }
    fetch_account_list();
}

void LoadoutPage::fetch_account_list() {
    std::shared_ptr<api::VardantClient> client = args_.vardant_client;
    run_worker("loadout-list", "Refresh fetch failed: {}", [client]() -> std::function<void(LoadoutPage&)> {
        std::optional<Json> answer;
        try {
            if (client) answer = client->get_loadouts();
        } catch (const std::exception& error) {
            loadout_log().error("Refresh fetch failed: {}", error.what());
        }
        // No client, a failed call and an answer that is no array end alike: sync_ is not touched,
        // and a message appears only if the user asked for the refresh.
        if (!answer || !answer->is_array()) {
            return [](LoadoutPage& page) {
                if (std::exchange(page.announce_refresh_, false))
                    page.show_status(
                        QStringLiteral("Refresh failed: your account could not be reached. The list "
                                       "is unchanged; try again later."));
            };
        }
        return [list = std::move(*answer)](LoadoutPage& page) {
            page.sync_.apply_account_list(list);
            page.rebuild_list();
            if (std::exchange(page.announce_refresh_, false))
                page.show_status(QStringLiteral("Refreshed from your account."));
        };
    });
}

// poll_timer_ is stopped while a poll is out, so after populate a timer at rest stands for a fetch
// under way.
bool LoadoutPage::is_polling() const { return populated_ && !poll_timer_->isActive(); }

void LoadoutPage::poll_loadouts() {
    // Signed out, the tick does nothing and the timer goes on, so polling resumes by itself after
    // a sign-in.
    if (!signed_in()) return;
    poll_timer_->stop();
    std::shared_ptr<api::VardantClient> client = args_.vardant_client;
    QPointer<LoadoutPage> page(this);
    start_thread(
        "loadout-list",
        [client, page] {
            std::optional<Json> answer;
            try {
                if (client) answer = client->get_loadouts();
            } catch (const std::exception& error) {
                loadout_log().error("Poll fetch failed: {}", error.what());
            }
            vardant::post_to_gui([page, answer = std::move(answer)] {
                if (!page) return;
                // The page is tested again inside, because a held call may run later. The timer
                // restarts after a failed fetch as well; otherwise one error would end the
                // polling.
                page->hold_.run_or_hold([page, answer] {
                    if (!page) return;
                    if (answer && answer->is_array()) page->merge_poll(*answer);
                    page->poll_timer_->start();
                });
            });
        },
        true);
}

void LoadoutPage::merge_poll(const Json& answer) {
    // The callback is for a conflict that sync_ finds, and the merge waits for its answer. Closing
    // the question is passed on as an outcome of its own, not as keep_local.
    const auto outcome = sync_.merge(answer, [this] {
        const auto key = sync_.current();
        const Json* current = key ? sync_.record(*key) : nullptr;
        const QString label = current != nullptr ? qs(loadout::get_loadout_label(*current)) : QString();
        // The merge goes on from the answer: nothing may change the list or
        // the record (an autosave's PUT, another answer) while the user reads.
        const auto asking = hold_.open();
        const auto choice = args_.dialogs.ask(
            this, QMessageBox::Question, QStringLiteral("Loadout Conflict"),
            QStringLiteral("\"%1\" has been modified on the server.\n\nKeep your local changes or use "
                           "the server version?")
                .arg(label),
            {DialogButton::of(QStringLiteral("Keep Local"), QMessageBox::AcceptRole),
             DialogButton::of(QStringLiteral("Use Server"), QMessageBox::DestructiveRole)},
            0);
        if (!choice) return loadout::LoadoutConflictChoice::closed;
        return *choice == 0 ? loadout::LoadoutConflictChoice::keep_local
                            : loadout::LoadoutConflictChoice::use_server;
    });
    {
        const QSignalBlocker blocker(list_box_);
        list_box_->clear();
        for (std::size_t i = 0; i < sync_.entries().size(); ++i) list_box_->addItem(QString());
    }
    restyle_list();
    const auto key = sync_.current();
    // The row is looked up by key, since the merge may have moved it. Fields are filled again only
    // for the server's version; otherwise edits not saved yet stay on screen.
    if (key && !outcome.current_gone) {
        const QSignalBlocker blocker(list_box_);
        list_box_->setCurrentIndex(static_cast<int>(*sync_.index_of(*key)));
        if (outcome.use_server) apply_loadout_to_ui(*sync_.record(*key));
    } else if (outcome.current_gone && !sync_.entries().empty()) {
        {
            const QSignalBlocker blocker(list_box_);
            list_box_->setCurrentIndex(0);
        }
        take_up(0);
    }
}

void LoadoutPage::on_auth_changed(const AuthState& state) {
    // A sign-out needs no work here. After a sign-in the state is checked again inside, because a
    // held call can run after it has changed.
    if (!state.authenticated) return;
    // A refresh saves unsaved edits first: not while a question is about them.
    hold_.run_or_hold([this] {
        if (populated_ && signed_in()) on_refresh();
    });
}

void LoadoutPage::on_set_active() {
    const auto key = sync_.current();
    const Json* current = key ? sync_.record(*key) : nullptr;
    if (current == nullptr) {
        show_status(QStringLiteral("No loadout to set as active: create one with \"New\" first."));
        return;
    }
    const auto id = loadout::record_id_text(*current);
    const QString label = qs(loadout::get_loadout_label(*current));
    // A record without an id clears the setting. recalculate then counts a current record without
    // an id as the active one, which is what the second message below tells the user.
    args_.config.set_active_loadout_id(id);
    save_config(args_.config, args_.config_path);
    restyle_list();
    // Asks for publication even if the figures on screen cannot be worked out, as the hunt has to
    // learn of the choice either way.
    request_evaluation(Publish::always);
    if (id) {
        show_status(QStringLiteral("\"%1\" is now the active loadout for hunting.").arg(label));
    } else {
        show_status(
            QStringLiteral("\"%1\" cannot be marked active yet: it has no id until it is saved to your "
                           "account (sign in to save it). Until then the hunt uses the loadout selected "
                           "here.")
                .arg(label));
    }
}

void LoadoutPage::show_status(const QString& text) {
    show_plain(status_, text);
    status_->setVisible(!text.isEmpty());
}

const Json* LoadoutPage::get_active_loadout() const {
    return sync_.active_record(args_.config.active_loadout_id());
}

void LoadoutPage::cleanup() {
    poll_timer_->stop();
    recalc_timer_->stop();
    waiting_timer_->stop();
    if (autosave_timer_->isActive() || dirty_) auto_save();
}

// ---------------------------------------------------------------- actions

void LoadoutPage::add_record_and_select(Json record, bool pending) {
    // The record enters sync_ before its row is added, so index lookups made from the selection
    // signal find it. Signals are left on: selecting the row runs on_loadout_selected, which may
    // ask about unsaved changes before it shows the new record.
    const auto key = sync_.add(std::move(record), pending);
    list_box_->addItem(QString());
    restyle_list();
    list_box_->setCurrentIndex(static_cast<int>(*sync_.index_of(key)));
    (void)key;
}

void LoadoutPage::on_new() {
    Json record = loadout::create_empty_loadout();
    record["Name"] = "Loadout " + std::to_string(sync_.entries().size() + 1);
    add_record_and_select(std::move(record), false);
}

void LoadoutPage::push_creation(std::uint64_t key, const char* failure_line) {
    // Signed out, the record stays in the local list and nothing is sent.
    if (!signed_in()) return;
    const Json* record = sync_.record(key);
    if (record == nullptr) return;
    auto push = sync_.save(key, *record, true);
    if (push) send_push(std::move(*push), failure_line);
}

void LoadoutPage::on_clone() {
    const auto key = sync_.current();
    if (!key || sync_.record(*key) == nullptr) return;
    // Saved first for two reasons: the clone is made from the stored record, so it would miss
    // edits still on screen, and selecting it would otherwise raise the question about unsaved
    // changes.
    if (dirty_) auto_save();
    const std::string id = to_utf8(new_identity());
    Json clone = loadout::make_clone(*sync_.record(*key), id);
    add_record_and_select(std::move(clone), true);
    // Written before the push, so that a failed push does not cost the clone.
    sync_.write_cache();
    if (const auto current = sync_.current()) push_creation(*current, "Clone push failed: {}");
}

void LoadoutPage::on_export() {
    const auto key = sync_.current();
    const Json* current = key ? sync_.record(*key) : nullptr;
    if (current == nullptr) return;
    // Taken from the screen, so edits not saved yet are exported too.
    Json record = build_loadout_from_ui();
    // build_loadout_from_ui leaves out the sharing members, so they come from the stored record;
    // one that is null or absent there is skipped.
    for (const char* k : {"Id", "share_code", "public"})
        if (const auto it = current->find(k); it != current->end() && !it->is_null()) record[k] = *it;
    std::optional<std::filesystem::path> path;
    {
        const auto asking = hold_.open();
        path = args_.dialogs.save_file(this, QStringLiteral("Export Loadout"),
                                       qs(loadout::export_file_name(loadout::get_loadout_label(record))),
                                       QStringLiteral("JSON files (*.json);;All files (*)"));
    }
    if (!path) return;
    try {
        platform::write_file_atomically(*path, write_json(record, JsonStyle::indented(2)));
        loadout_log().info("Exported loadout to {}", path->string());
    } catch (const std::exception& failure) {
        loadout_log().error("Export failed: {}", failure.what());
        args_.dialogs.warning(this, QStringLiteral("Export Failed"), QString::fromUtf8(failure.what()));
    }
}

void LoadoutPage::on_delete() {
    const auto key = sync_.current();
    const Json* current = key ? sync_.record(*key) : nullptr;
    if (current == nullptr) return;
    const QString label = qs(loadout::get_loadout_label(*current));
    std::optional<std::size_t> answer;
    {
        const auto asking = hold_.open();
        answer = args_.dialogs.ask(
            this, QMessageBox::Warning, QStringLiteral("Delete Loadout"),
            QStringLiteral("Are you sure you want to delete \"%1\"?\n\nThis cannot be undone.").arg(label),
            {DialogButton::of(QMessageBox::Yes), DialogButton::of(QMessageBox::No)}, 1);
    }
    if (!answer || *answer != 0) return;
    // Looked up again rather than kept across the question's event loop.
    current = sync_.record(*key);
    if (current == nullptr) return;
    // Copied, as remove() takes away the record that current points to.
    const Json id = current->value("Id", Json(nullptr));
    // The account is asked only about a record it can know: one with an id that is not pending,
    // and only while signed in. A pending record carries an id made on this computer for a clone
    // or an import.
    if (loadout::loadout_id_text(id) && signed_in() && !sync_.is_pending(*current)) delete_on_account(id);
    // Cleared before the removal, so no late autosave acts on the deleted loadout.
    dirty_ = false;
    autosave_timer_->stop();
    const int position = static_cast<int>(*sync_.index_of(*key));
    sync_.remove(*key);
    sync_.set_current(std::nullopt);
    sync_.write_cache();
    {
        const QSignalBlocker blocker(list_box_);
        list_box_->removeItem(position);
    }
    if (sync_.entries().empty()) return;
    // The row that moves up into the gap is taken, or the last one when the end was deleted. Of 3
    // rows, deleting row 0 leads to row 0 and deleting row 2 to min(2, 1) = 1.
    const int next = std::min(position, static_cast<int>(sync_.entries().size()) - 1);
    {
        const QSignalBlocker blocker(list_box_);
        list_box_->setCurrentIndex(next);
    }
    take_up(static_cast<std::size_t>(next));
}

void LoadoutPage::delete_on_account(Json id) {
    std::shared_ptr<api::VardantClient> client = args_.vardant_client;
    run_worker("loadout-delete", "Delete from server failed: {}",
               [client, id = std::move(id)]() -> std::function<void(LoadoutPage&)> {
                   if (client) client->delete_loadout(id);
                   // An empty function: nothing follows on the GUI thread, and a failure is only
                   // logged by run_worker.
                   return nullptr;
               });
}

void LoadoutPage::import_record(Json record, LoadoutImportDialog& dialog) {
    // A fresh identity is passed in, and the record is added as pending, like a clone. The label
    // is read before the record is moved away.
    record = loadout::prepare_import(std::move(record), to_utf8(new_identity()));
    const QString label = qs(loadout::get_loadout_label(record));
    add_record_and_select(std::move(record), true);
    sync_.write_cache();
    if (const auto current = sync_.current()) push_creation(*current, "Import push failed: {}");
    dialog.set_status(QStringLiteral("Imported: %1").arg(label));
}

LoadoutImportDialog* LoadoutPage::make_import_dialog() {
    auto* dialog = new LoadoutImportDialog(this);
    // A QPointer, because a fetch may be answered after the dialog has been closed and deleted.
    QPointer<LoadoutImportDialog> guard(dialog);
    connect(dialog, &LoadoutImportDialog::file_requested, this, [this, guard] {
        std::optional<std::filesystem::path> path;
        {
            const auto asking = hold_.open();
            path = args_.dialogs.open_file(guard, QStringLiteral("Import Loadout"),
                                           QStringLiteral("JSON files (*.json);;All files (*)"));
        }
        // The file chooser ran its own event loop, so the dialog may be gone even when a path was
        // chosen.
        if (!path || !guard) return;
        try {
            // Data only: the file reaches the scripts as a record, never as code.
            Json record = Json::parse(platform::read_file_bytes(*path));
            // Malformed JSON throws and lands in the handler below; valid JSON that is no object,
            // such as a list, is refused here.
            if (!record.is_object()) {
                guard->set_status(QStringLiteral("Invalid loadout file."));
                return;
            }
            import_record(std::move(record), *guard);
        } catch (const std::exception& failure) {
            guard->set_status(QStringLiteral("Error: %1").arg(QString::fromUtf8(failure.what())));
        }
    });
    connect(dialog, &LoadoutImportDialog::fetch_requested, this, [this, guard](const QString& text) {
        const std::string code = loadout::share_code_from_text(to_utf8(text));
        if (code.empty() || !guard) return;
        guard->set_status(QStringLiteral("Fetching..."));
        // One request at a time; the GUI step below enables the button again, after a failed call
        // too, because the error is caught in the worker.
        guard->set_fetch_enabled(false);
        std::shared_ptr<api::VardantClient> client = args_.vardant_client;
        run_worker("loadout-fetch", "Fetch shared loadout failed: {}",
                   [client, code, guard]() -> std::function<void(LoadoutPage&)> {
                       std::optional<Json> answer;
                       try {
                           if (client) answer = client->get_shared_loadout(code);
                       } catch (const std::exception& failure) {
                           loadout_log().error("Fetch shared loadout failed: {}", failure.what());
                       }
                       return [answer, code, guard](LoadoutPage& page) {
                           if (!guard) return;
                           guard->set_fetch_enabled(true);
                           // No answer from the server and an unusable one both end in the "not
                           // found" message.
                           auto record = answer ? loadout::shared_record(*answer, to_utf8(new_identity()))
                                                : std::nullopt;
                           if (!record) {
                               guard->set_status(QStringLiteral("Share code '%1' not found.").arg(qs(code)));
                               return;
                           }
                           page.import_record(std::move(*record), *guard);
                       };
                   });
    });
    return dialog;
}

void LoadoutPage::on_import() {
    LoadoutImportDialog* dialog = make_import_dialog();
    dialog->exec();
    dialog->deleteLater();
}

LoadoutShareDialog* LoadoutPage::make_share_dialog() {
    const auto key = sync_.current();
    if (!key || sync_.record(*key) == nullptr) return nullptr;
    // Sharing needs an account and an id, since the toggle saves the record under that id. The two
    // refusals tell the user why and return null, on which on_share stops.
    if (!signed_in()) {
        args_.dialogs.information(this, QStringLiteral("Share"),
                                  QStringLiteral("You must be logged in to share loadouts."));
        return nullptr;
    }
    if (!loadout::record_id_text(*sync_.record(*key))) {
        args_.dialogs.information(this, QStringLiteral("Share"),
                                  QStringLiteral("Save the loadout first before sharing."));
        return nullptr;
    }
    // The toggle later sends the stored record, so edits on screen have to be in it first.
    if (dirty_) auto_save();
    const Json* record = sync_.record(*key);
    // Copied into the worker's closure but called there only in the GUI step, which run_worker
    // drops when the page is gone; the captured this is therefore valid whenever it is used.
    const auto link_of = [this](const Json& r) {
        const QString code = qs(string_at(r, {"share_code"}));
        return code.isEmpty() ? QString()
                              : qs(loadout::share_link(site_base_url(args_.config), to_utf8(code)));
    };
    const Json* is_public = member_at(*record, {"public"});
    auto* dialog = new LoadoutShareDialog(
        is_public != nullptr && is_public->is_boolean() && is_public->get<bool>(), this);
    dialog->show_link(link_of(*record));
    QPointer<LoadoutShareDialog> guard(dialog);
    // The key is kept rather than a pointer, since the record can be replaced or removed before an
    // answer arrives.
    const std::uint64_t record_key = *key;
    connect(
        dialog, &LoadoutShareDialog::public_toggled, this, [this, guard, record_key, link_of](bool wanted) {
            const Json* target = sync_.record(record_key);
            if (target == nullptr || !guard) return;
            guard->set_status(QStringLiteral("Saving..."));
            // Disabled until the answer, so a second toggle cannot overtake the first.
            guard->public_box()->setEnabled(false);
            Json body = loadout::wrap_loadout_for_account(*target);
            body["public"] = wanted;
            const Json id = target->value("Id", Json(nullptr));
            std::shared_ptr<api::VardantClient> client = args_.vardant_client;
            run_worker(
                "loadout-share", "Share toggle failed: {}",
                [client, id, body, wanted, guard, record_key,
                 link_of]() -> std::function<void(LoadoutPage&)> {
                    std::optional<Json> answer;
                    try {
                        if (client) answer = client->save_loadout(id, body);
                    } catch (const std::exception& failure) {
                        loadout_log().error("Share toggle failed: {}", failure.what());
                    }
                    return [answer, wanted, guard, record_key, id, link_of](LoadoutPage& page) {
                        Json* record = page.sync_.record(record_key);
                        // The record takes over the answer even when the dialog has been closed;
                        // the guard is tested after this. public falls back to the wanted value
                        // when the answer lacks it, while a missing share_code becomes empty and
                        // so gives no link.
                        if (answer && record != nullptr) {
                            const Json* answered = member_at(*answer, {"public"});
                            (*record)["public"] =
                                answered != nullptr && answered->is_boolean() ? *answered : Json(wanted);
                            const Json* code = member_at(*answer, {"share_code"});
                            (*record)["share_code"] = code != nullptr && code->is_string() ? *code : Json("");
                            page.sync_.remember_change_time(id, *answer);
                            page.sync_.write_cache();
                        }
                        if (!guard) return;
                        guard->public_box()->setEnabled(true);
                        guard->show_link(record != nullptr ? link_of(*record) : QString());
                        // The message follows the box and the link together: ticked with a link is
                        // enabled, ticked without one is a failure.
                        const bool ticked = guard->public_box()->isChecked();
                        if (!ticked)
                            guard->set_status(QStringLiteral("Sharing disabled."));
                        else if (!guard->link_field()->text().isEmpty())
                            guard->set_status(QStringLiteral("Sharing enabled."));
                        else
                            guard->set_status(QStringLiteral("Failed to enable sharing."));
                    };
                });
        });
    return dialog;
}

void LoadoutPage::on_share() {
    LoadoutShareDialog* dialog = make_share_dialog();
    if (dialog == nullptr) return;
    dialog->exec();
    dialog->deleteLater();
}

// ---------------------------------------------------------------- workers

void LoadoutPage::run_worker(const char* name, const char* failure_line,
                             std::function<std::function<void(LoadoutPage&)>()> work) {
    // The work runs on its own thread and must not touch the page; what it has for the page goes
    // into the function it returns. The failure line is copied, since the caller's pointer may not
    // outlive this call, as in send_push.
    QPointer<LoadoutPage> page(this);
    const std::string line = failure_line;
    start_thread(
        name,
        [page, work = std::move(work), line] {
            std::function<void(LoadoutPage&)> done;
            try {
                done = work();
            } catch (const std::exception& error) {
                loadout_log().error(fmt::runtime(line), error.what());
            }
            // Empty after an exception or when the work has nothing for the GUI, as in
            // delete_on_account.
            if (!done) return;
            vardant::post_to_gui([page, done = std::move(done)] {
                if (!page) return;
                // The answer waits while a question is open and the page may go in that time,
                // hence the second test.
                page->hold_.run_or_hold([page, done] {
                    if (page) done(*page);
                });
            });
        },
        true);
}

}  // namespace vardant::ui
