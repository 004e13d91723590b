// The hunt page's construction, its tabs and the live view of the running
// session.
#include "client/ui/pages/hunt/hunt_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/hunt/hunt_time.h"
#include "client/ui/app_signals.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/hunt/hunt_page_cells.h"
#include "client/ui/widgets/empty_state.h"

namespace vardant::ui {

using namespace hunt_cells;

namespace {

const QString IDLE_STATUS = QStringLiteral("Session starts automatically on combat");

const QStringList HUNT_CARDS = {"Kills",     "Cost", "Loot (TT)", "Loot (MU)", "TT Return",
                                "MU Return", "DPP",  "Kills/h",   "Globals",   "HoFs"};
const QStringList SESSION_CARDS = {"Kills", "Cost", "Loot Total", "Value (MU)", "Return %", "DPP", "Kills/h"};

// A group of cards: a centred title above a centred "summaryValue" label.
QGroupBox* make_cards(const QString& title, const QStringList& names, std::map<QString, QLabel*>& cards,
                      QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(group);
    for (const auto& name : names) {
        auto* card = new QVBoxLayout();
        auto* caption = new QLabel(name, group);
        caption->setAlignment(Qt::AlignCenter);
        auto* value = new QLabel(QStringLiteral("-"), group);
        value->setObjectName(QStringLiteral("summaryValue"));
        value->setAlignment(Qt::AlignCenter);
        value->setTextFormat(Qt::PlainText);
        card->addWidget(caption);
        card->addWidget(value);
        row->addLayout(card);
        cards[name] = value;
    }
    return group;
}

void show_all(std::map<QString, QLabel*>& cards, const QString& text) {
    for (auto& [name, label] : cards) label->setText(text);
}

// Kills per hour since `start`, rounded; "-" when no time has passed.
QString kills_per_hour(double kills, std::chrono::system_clock::time_point start,
                       std::chrono::system_clock::time_point now) {
    const double hours = std::chrono::duration<double>(now - start).count() / 3600.0;
    if (hours <= 0) return QStringLiteral("-");
    return fixed(std::nearbyint(kills / hours), 0);
}

// Damage per PEC: costs are PED.
QString dpp(double damage, double cost) {
    return cost > 0 ? fixed(damage / (cost * 100.0), 1) : QStringLiteral("-");
}

}  // namespace

HuntPage::HuntPage(HuntPageArgs args, QWidget* parent)
    : PageBase(parent),
      _signals(args.app_signals),
      _db(args.services.database()),
      _event_bus(args.services.bus()),
      _services(args.services),
      _config_path(std::move(args.config_path)),
      _markup_resolver(std::move(args.markup_resolver)),
      _dialogs(args.dialogs),
      _clock(args.clock ? *args.clock : args.services.clock()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(6);
    _tabs = new QTabWidget(this);
    layout->addWidget(_tabs, 1);
    _tabs->addTab(build_current_hunt_tab(), QStringLiteral("Current Hunt"));
    _tabs->addTab(build_current_session_tab(), QStringLiteral("Current Session"));
    _tabs->addTab(build_analytics_tab(), QStringLiteral("Analytics"));
    _tabs->addTab(build_overlay_tab(), QStringLiteral("Overlay"));
    _tabs->addTab(build_history_tab(), QStringLiteral("History"));
    _tabs->addTab(build_settings_tab(), QStringLiteral("Settings"));

    connect(&_signals, &AppSignals::hunt_session_started, this, &HuntPage::_on_session_started);
    connect(&_signals, &AppSignals::hunt_session_stopped, this, &HuntPage::_on_session_stopped);
    connect(&_signals, &AppSignals::hunt_session_updated, this, &HuntPage::_on_session_updated);
    connect(&_signals, &AppSignals::hunt_encounter_ended, this, &HuntPage::_on_encounter_ended);
    connect(&_signals, &AppSignals::mob_target_changed, this, &HuntPage::_on_mob_changed);
    connect(&_signals, &AppSignals::hunt_started, this, &HuntPage::_on_hunt_started);
    connect(&_signals, &AppSignals::hunt_ended, this, &HuntPage::_on_hunt_ended);
    connect(&_signals, &AppSignals::hunt_split, this, &HuntPage::_on_hunt_split);
    connect(&_signals, &AppSignals::session_auto_timeout, this, &HuntPage::_on_auto_timeout);
    connect(&_signals, &AppSignals::global_event, this, &HuntPage::_on_global_event);
}

QWidget* HuntPage::build_current_hunt_tab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(make_cards(QStringLiteral("Hunt Summary"), HUNT_CARDS, _hunt_cards, tab));

    layout->addWidget(make_loot_group(QStringLiteral("Loot"), tab, _hunt_loot_table));

    auto* log_group = new QGroupBox(QStringLiteral("Kill Log"), tab);
    auto* log_layout = new QVBoxLayout(log_group);
    _kill_log = make_table({"#", "Mob", "Loot (TT)", "Cost", "Multiplier", "Global"}, 1, log_group);
    _kill_log->setSelectionMode(QAbstractItemView::SingleSelection);
    // 50 px, or the header's own width where the font needs more.
    _kill_log->horizontalHeader()->setSectionResizeMode(GLOBAL_COL, QHeaderView::Fixed);
    _kill_log->setColumnWidth(GLOBAL_COL,
                              std::max(50, _kill_log->horizontalHeader()->sectionSizeHint(GLOBAL_COL)));
    connect(_kill_log, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { _on_kill_selected(row); });
    show_rows(_kill_log, 3);
    log_layout->addWidget(_kill_log, 1);

    _kill_details = new QGroupBox(QStringLiteral("Kill Details"), log_group);
    auto* details = new QVBoxLayout(_kill_details);
    details->addWidget(new QLabel(QStringLiteral("Tool Breakdown"), _kill_details));
    _tool_table = make_table({"Tool", "Shots", "Damage", "Crits"}, 0, _kill_details);
    _tool_table->setMaximumHeight(120);
    show_rows(_tool_table, 2);
    details->addWidget(_tool_table);
    details->addWidget(new QLabel(QStringLiteral("Loot Items"), _kill_details));
    _loot_items_table = make_table({"Item", "Qty", "Value (PED)", "Status", "Loot Table"}, 0, _kill_details);
    _loot_items_table->setMaximumHeight(150);
    show_rows(_loot_items_table, 2);
    details->addWidget(_loot_items_table);
    details->addWidget(new QLabel(QStringLiteral("Combat Log"), _kill_details));
    _combat_table = make_table({"Time", "Event", "Amount", "Tool"}, 1, _kill_details);
    _combat_table->setMaximumHeight(200);
    show_rows(_combat_table, 3);
    details->addWidget(_combat_table);
    _kill_details->hide();
    log_layout->addWidget(_kill_details);
    layout->addWidget(log_group, 1);
    // With a kill's details open the tab is taller than most windows: it scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(tab);
    return scroll;
}

QGroupBox* HuntPage::make_loot_group(const QString& title, QWidget* parent, QTableWidget*& table) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 8, 4, 4);
    table = make_table({"Item", "Qty", "TT (PED)", "MU (PED)", "MU Source"}, 0, group);
    table->setMaximumHeight(180);
    show_rows(table, 2);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
            [this, table](const QPoint& pos) { _on_loot_context_menu(table, pos); });
    layout->addWidget(table);
    return group;
}

QWidget* HuntPage::build_current_session_tab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    auto* buttons = new QHBoxLayout();
    _stop_btn = new QPushButton(QStringLiteral("Stop Session"), tab);
    _end_hunt_btn = new QPushButton(QStringLiteral("End Hunt"), tab);
    _end_hunt_btn->setToolTip(QStringLiteral("End the current hunt. A new hunt starts on the next kill."));
    _stop_btn->setEnabled(false);
    _end_hunt_btn->setEnabled(false);
    connect(_stop_btn, &QPushButton::clicked, this, &HuntPage::_on_stop_session);
    connect(_end_hunt_btn, &QPushButton::clicked, this, &HuntPage::_on_end_hunt);
    buttons->addWidget(_stop_btn);
    buttons->addWidget(_end_hunt_btn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    _status_label = new QLabel(tab);
    show_plain(_status_label, IDLE_STATUS);
    layout->addWidget(_status_label);

    auto* splitter = new QSplitter(Qt::Vertical, tab);
    QStringList session_cards = SESSION_CARDS;
    session_cards.insert(1, QStringLiteral("Hunts"));
    splitter->addWidget(
        make_cards(QStringLiteral("Session Summary"), session_cards, _session_cards, splitter));

    auto* hunts = new QGroupBox(QStringLiteral("Hunts"), splitter);
    auto* hunts_layout = new QVBoxLayout(hunts);
    _hunt_tree = new QTreeWidget(hunts);
    _hunt_tree->setHeaderLabels(
        {"Hunt / Encounter", "Mob", "Kills", "Damage", "Loot (PED)", "Cost", "Return %"});
    _hunt_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    _hunt_tree->setRootIsDecorated(false);
    hunts_layout->addWidget(_hunt_tree);
    splitter->addWidget(hunts);

    auto* encounters = new QGroupBox(QStringLiteral("All Encounters"), splitter);
    auto* encounters_layout = new QVBoxLayout(encounters);
    _encounters_table = make_table({"Mob", "Source", "Damage Dealt", "Damage Taken", "Shots", "Crits",
                                    "Loot (PED)", "Cost", "Confidence"},
                                   0, encounters);
    encounters_layout->addWidget(_encounters_table);
    splitter->addWidget(encounters);

    splitter->addWidget(make_loot_group(QStringLiteral("Session Loot"), splitter, _session_loot_table));
    splitter->setSizes({100, 200, 200, 200});
    layout->addWidget(splitter, 1);
    return tab;
}

QWidget* HuntPage::build_analytics_tab() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* layout = new QVBoxLayout(inner);
    layout->addWidget(new QLabel(QStringLiteral("Per-Hunt Statistics"), inner));
    _analytics_hunts_table = make_table(
        {"Hunt", "Mob", "Kills", "DPS", "Cost/Kill", "Return %", "Kill Rate (/hr)", "Tools Used"}, 0, inner);
    layout->addWidget(_analytics_hunts_table);
    EmptyState::attach(_analytics_hunts_table, QString::fromUtf8(NO_HUNT_STATISTICS_TEXT));
    layout->addWidget(new QLabel(QStringLiteral("Tool Usage Breakdown"), inner));
    _analytics_tools_table = make_table({"Tool", "Shots", "Damage", "Crits"}, 0, inner);
    layout->addWidget(_analytics_tools_table);
    EmptyState::attach(_analytics_tools_table, QString::fromUtf8(NO_TOOL_STATISTICS_TEXT));
    scroll->setWidget(inner);
    return scroll;
}

QWidget* HuntPage::build_overlay_tab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Configure which stats appear in the hunt overlay."), tab));
    auto* group = new QGroupBox(QStringLiteral("Overlay Fields"), tab);
    auto* fields = new QVBoxLayout(group);
    fields->addWidget(new QLabel(QStringLiteral("Overlay configuration coming soon."), group));
    fields->addWidget(new QLabel(QStringLiteral("Position and opacity can be adjusted in Settings."), group));
    layout->addWidget(group);
    layout->addStretch(1);
    return tab;
}

void HuntPage::set_status(const QString& text) { show_plain(_status_label, text); }

void HuntPage::_on_session_started(const hunt::HuntSessionStart& payload) {
    _active_session_id = payload.session_id;
    _session_start_time = _clock.utc_now();
    _stop_btn->setEnabled(true);
    _end_hunt_btn->setEnabled(true);
    set_status(QStringLiteral("Hunt in progress..."));
    _encounters_table->setRowCount(0);
    _hunt_tree->clear();
    show_all(_session_cards, QStringLiteral("0"));
    _session_encounters.clear();
    _session_loot_table->setRowCount(0);
    _reset_current_hunt();
    _on_history_selection_changed();
}

void HuntPage::clear_session_state_on_stop() {
    _active_session_id.reset();
    _session_start_time.reset();
    _stop_btn->setEnabled(false);
    _end_hunt_btn->setEnabled(false);
    _on_history_selection_changed();
}

void HuntPage::_on_session_stopped(const hunt::HuntSessionRef&) {
    clear_session_state_on_stop();
    set_status(IDLE_STATUS);
}

void HuntPage::_on_auto_timeout(const hunt::SessionAutoTimeout&) {
    clear_session_state_on_stop();
    set_status(QStringLiteral("Session ended (auto-timeout)"));
}

void HuntPage::_on_session_updated(const hunt::SessionSummary& summary) {
    const auto kills = static_cast<double>(summary.kills);
    const double cost = summary.total_cost;
    const double loot = summary.loot_total;
    const double damage = summary.damage_dealt;
    const double mu = _get_session_loot_mu_total();
    _session_cards["Kills"]->setText(fixed(kills, 0));
    _session_cards["Hunts"]->setText(fixed(static_cast<double>(summary.hunt_count), 0));
    _session_cards["Cost"]->setText(fixed_or_dash(cost, 2));
    _session_cards["Loot Total"]->setText(fixed(loot, 2));
    _session_cards["Value (MU)"]->setText(fixed_or_dash(mu, 2));
    _session_cards["Return %"]->setText(cost > 0 ? percent(loot / cost * 100.0) : QStringLiteral("-"));
    _session_cards["DPP"]->setText(dpp(damage, cost));
    _session_cards["Kills/h"]->setText(_session_start_time && kills > 0
                                           ? kills_per_hour(kills, *_session_start_time, _clock.utc_now())
                                           : QStringLiteral("-"));
    _update_hunt_tree(summary.hunts);
    if (!summary.hunts.empty()) _update_hunt_summary(summary.hunts.back());
}

void HuntPage::_update_hunt_tree(const std::vector<hunt::HuntSummary>& hunts) {
    _hunt_tree->clear();
    int n = 0;
    for (const auto& hunt : hunts) {
        ++n;
        const double return_pct = hunt.return_pct.value_or(0.0);
        auto* row = new QTreeWidgetItem(_hunt_tree);
        row->setText(0, QStringLiteral("Hunt %1").arg(n));
        row->setText(1, text(hunt.primary_mob, QStringLiteral("?")));
        row->setText(2, fixed(static_cast<double>(hunt.kill_count), 0));
        row->setText(3, fixed(hunt.damage_dealt, 1));
        row->setText(4, fixed(hunt.loot_total, 2));
        row->setText(5, fixed_or_dash(hunt.cost, 2));
        row->setText(6, return_pct != 0 ? percent(return_pct) : QStringLiteral("-"));
    }
}

void HuntPage::_update_hunt_summary(const hunt::HuntSummary& hunt) {
    _last_hunt_data = hunt;
    const auto kills = static_cast<double>(hunt.kill_count);
    const double tt = hunt.loot_total;
    const double cost = hunt.cost;
    const double damage = hunt.damage_dealt;
    const double mu = _get_hunt_loot_mu_total();
    _hunt_cards["Kills"]->setText(fixed(kills, 0));
    _hunt_cards["Cost"]->setText(fixed_or_dash(cost, 2));
    _hunt_cards["Loot (TT)"]->setText(fixed(tt, 2));
    _hunt_cards["Loot (MU)"]->setText(fixed_or_dash(mu, 2));
    _hunt_cards["TT Return"]->setText(cost > 0 ? percent(tt / cost * 100.0) : QStringLiteral("-"));
    _hunt_cards["MU Return"]->setText(cost > 0 && mu > 0 ? percent(mu / cost * 100.0) : QStringLiteral("-"));
    _hunt_cards["DPP"]->setText(dpp(damage, cost));
    QString rate = QStringLiteral("-");
    if (kills > 0) {
        rate = kills_per_hour(
            kills, std::chrono::time_point_cast<std::chrono::system_clock::duration>(hunt.start_time),
            _clock.utc_now());
    }
    _hunt_cards["Kills/h"]->setText(rate);
    _hunt_cards["Globals"]->setText(fixed(static_cast<double>(hunt.global_count), 0));
    _hunt_cards["HoFs"]->setText(fixed(static_cast<double>(hunt.hof_count), 0));
}

void HuntPage::_on_encounter_ended(const hunt::MobEncounter& encounter) {
    append_row(
        _encounters_table,
        {qs(encounter.mob_name), qs(encounter.mob_name_source), fixed(encounter.damage_dealt, 2),
         fixed(encounter.damage_taken, 2), fixed(static_cast<double>(encounter.shots_fired), 0),
         fixed(static_cast<double>(encounter.critical_hits), 0), fixed(encounter.effective_loot_ped(), 2),
         fixed_or_dash(encounter.cost, 4), fixed(encounter.confidence * 100.0, 0) + QLatin1Char('%')});
    _hunt_encounters.push_back(encounter);
    _session_encounters.push_back(encounter);
    _check_multi_mob();
    _update_kill_log();
    _rebuild_hunt_loot_table();
    _rebuild_session_loot_table();
}

void HuntPage::_on_mob_changed(const hunt::MobTargetReport& report) {
    set_status(QStringLiteral("Hunting: ") + qs(report.mob_name));
}

void HuntPage::_on_hunt_started(const hunt::HuntSummary& hunt) {
    set_status(QStringLiteral("Hunt started: ") + text(hunt.primary_mob, QStringLiteral("Unknown")));
    _reset_current_hunt();
}

void HuntPage::_on_hunt_ended(const hunt::HuntSummary&) {}

void HuntPage::_on_hunt_split(const hunt::HuntSplit& split) {
    set_status(QStringLiteral("Hunt split: %1 -> %2")
                   .arg(text(split.old_mob, QStringLiteral("?")), text(split.new_mob, QStringLiteral("?"))));
}

void HuntPage::_reset_current_hunt() {
    _hunt_encounters.clear();
    _hunt_is_multi_mob = false;
    _last_hunt_data.reset();
    _selected_encounter_id.reset();
    show_all(_hunt_cards, QStringLiteral("-"));
    _kill_log->setRowCount(0);
    _hunt_loot_table->setRowCount(0);
    _kill_log->setColumnHidden(MULTI_MOB_MULTIPLIER_COL, false);
    _kill_details->hide();
    _tool_table->setRowCount(0);
    _loot_items_table->setRowCount(0);
    _combat_table->setRowCount(0);
}

void HuntPage::_on_stop_session() {
    _event_bus.publish(hunt::hunt_session_stopped_event, hunt::HuntSessionRef{_active_session_id});
}

void HuntPage::_on_end_hunt() {
    _event_bus.publish(hunt::hunt_end_requested_event, hunt::HuntSessionRef{_active_session_id});
}

}  // namespace vardant::ui
