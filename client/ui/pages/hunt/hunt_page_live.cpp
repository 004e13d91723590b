// The hunt page's construction, its tabs and the live view of the running
// session.
#include "client/ui/pages/hunt/hunt_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/hunt/hunt_time.h"
#include "client/ui/app_signals.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/hunt/hunt_page_cells.h"
#include "client/ui/scrolled_tab.h"
#include "client/ui/widgets/empty_state.h"

namespace vardant::ui {

using namespace hunt_cells;

namespace {

// Builds the page's tabs once, then keeps the live ones in step with the hunt signals. A session
// start empties the lists, tables and cards. An ended encounter is appended to the hunt and
// session lists, from which the loot tables are rebuilt. A session update fills the cards, and it
// reads the market value totals back out of those loot tables, so the tables have to be current
// first. The two buttons publish events on the bus and change nothing on the page themselves; the
// page changes when the matching signal arrives.
const QString IDLE_STATUS = QStringLiteral("Session starts automatically on combat");

// These captions are also the keys of hunt_cards_. update_hunt_summary looks the labels up by the
// same strings, and a std::map adds a null pointer for an unknown key, so a caption changed here
// without the lookup there would end in a call through null.
const QStringList HUNT_CARDS = {"Kills",     "Cost", "Loot (TT)", "Loot (MU)", "TT Return",
                                "MU Return", "DPP",  "Kills/h",   "Globals",   "HoFs"};
// Keys of session_cards_ in the same way, read by on_session_updated. The "Hunts" card is not in
// this list: build_current_session_tab inserts it.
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
        // Plain text keeps a value that looks like markup from being rendered as rich text.
        value->setTextFormat(Qt::PlainText);
        card->addWidget(caption);
        card->addWidget(value);
        row->addLayout(card);
        // The map only borrows the label; the group box owns it through Qt's parent link, so the
        // entry is valid as long as the group lives.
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
    // The duration is converted to seconds as a double first, so parts of an hour count: 45 kills
    // in 1800 s is 0.5 h, which gives 90.
    const double hours = std::chrono::duration<double>(now - start).count() / 3600.0;
    // Covers a start equal to now, which would divide by zero, and a start later than now, which
    // would give a negative rate.
    if (hours <= 0) return QStringLiteral("-");
    return fixed(std::nearbyint(kills / hours), 0);
}

// Damage per PEC: costs are PED.
QString dpp(double damage, double cost) {
    // The factor 100 turns PED into PEC: 500 damage at a cost of 2.00 PED is 500 / 200 = 2.5.
    // Without a positive cost there is no ratio to show, so the card gets a dash.
    return cost > 0 ? fixed(damage / (cost * 100.0), 1) : QStringLiteral("-");
}

}  // namespace

// The order matters: the tabs are built first and the signals connected last, because the slots
// use the labels and tables without checking that they exist. The clock in the arguments is
// optional and takes precedence over the services' own clock when it is given.
HuntPage::HuntPage(HuntPageArgs args, QWidget* parent)
    : PageBase(parent),
      signals_(args.app_signals),
      db_(args.services.database()),
      event_bus_(args.services.bus()),
      services_(args.services),
      config_path_(std::move(args.config_path)),
      markup_resolver_(std::move(args.markup_resolver)),
      dialogs_(args.dialogs),
      clock_(args.clock ? *args.clock : args.services.clock()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(6);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_, 1);
    // Each tab is added empty and then filled: a filled widget moved under
    // another is restyled whole, once for every level it moves. With a
    // kill's details open the current hunt is taller than most windows, and
    // the settings' four groups may be: those tabs scroll.
    const auto add_tab = [this](const QString& title, std::optional<QFrame::Shape> scroll_frame,
                                void (HuntPage::*build)(QWidget*)) {
        // No frame shape means a plain tab that does not scroll; a shape asks for a scrolling one
        // with that frame.
        if (!scroll_frame) {
            auto* tab = new QWidget(tabs_);
            tabs_->addTab(tab, title);
            (this->*build)(tab);
            return;
        }
        add_scrolled_tab(tabs_, title, *scroll_frame, [this, build](QWidget* parent) {
            auto* tab = new QWidget(parent);
            (this->*build)(tab);
            return tab;
        });
    };
    // The order of these calls is the order of the tabs on screen.
    add_tab(QStringLiteral("Current Hunt"), QFrame::NoFrame, &HuntPage::build_current_hunt_tab);
    add_tab(QStringLiteral("Current Session"), std::nullopt, &HuntPage::build_current_session_tab);
    add_tab(QStringLiteral("Analytics"), QFrame::StyledPanel, &HuntPage::build_analytics_tab);
    add_tab(QStringLiteral("Overlay"), std::nullopt, &HuntPage::build_overlay_tab);
    add_tab(QStringLiteral("History"), std::nullopt, &HuntPage::build_history_tab);
    add_tab(QStringLiteral("Settings"), QFrame::NoFrame, &HuntPage::build_settings_tab);

    // With the page as receiver, Qt drops these connections when the page is destroyed, so no slot
    // runs on a dead page.
    connect(&signals_, &AppSignals::hunt_session_started, this, &HuntPage::on_session_started);
    connect(&signals_, &AppSignals::hunt_session_stopped, this, &HuntPage::on_session_stopped);
    connect(&signals_, &AppSignals::hunt_session_updated, this, &HuntPage::on_session_updated);
    connect(&signals_, &AppSignals::hunt_encounter_ended, this, &HuntPage::on_encounter_ended);
    connect(&signals_, &AppSignals::mob_target_changed, this, &HuntPage::on_mob_changed);
    connect(&signals_, &AppSignals::hunt_started, this, &HuntPage::on_hunt_started);
    connect(&signals_, &AppSignals::hunt_ended, this, &HuntPage::on_hunt_ended);
    connect(&signals_, &AppSignals::hunt_split, this, &HuntPage::on_hunt_split);
    connect(&signals_, &AppSignals::session_auto_timeout, this, &HuntPage::on_auto_timeout);
    connect(&signals_, &AppSignals::global_event, this, &HuntPage::on_global_event);
}

// Builds the cards, the loot table and the kill log from top to bottom. The details box sits
// inside the log's group and takes no space while hidden.
void HuntPage::build_current_hunt_tab(QWidget* tab) {
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(make_cards(QStringLiteral("Hunt Summary"), HUNT_CARDS, hunt_cards_, tab));

    layout->addWidget(make_loot_group(QStringLiteral("Loot"), tab, hunt_loot_table_));

    auto* log_group = new QGroupBox(QStringLiteral("Kill Log"), tab);
    auto* log_layout = new QVBoxLayout(log_group);
    kill_log_ = make_table({"#", "Mob", "Loot (TT)", "Cost", "Multiplier", "Global"}, 1, log_group);
    // The details box describes a single kill, so no more than one may be selected.
    kill_log_->setSelectionMode(QAbstractItemView::SingleSelection);
    // 50 px, or the header's own width where the font needs more.
    kill_log_->horizontalHeader()->setSectionResizeMode(GLOBAL_COL, QHeaderView::Fixed);
    kill_log_->setColumnWidth(GLOBAL_COL,
                              std::max(50, kill_log_->horizontalHeader()->sectionSizeHint(GLOBAL_COL)));
    // Only the new row is passed on. Qt reports -1 when the table loses its current cell, for
    // example when its rows are cleared, so on_kill_selected has to accept a negative row.
    connect(kill_log_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { on_kill_selected(row); });
    show_rows(kill_log_, 3);
    log_layout->addWidget(kill_log_, 1);

    kill_details_ = new QGroupBox(QStringLiteral("Kill Details"), log_group);
    auto* details = new QVBoxLayout(kill_details_);
    details->addWidget(new QLabel(QStringLiteral("Tool Breakdown"), kill_details_));
    tool_table_ = make_table({"Tool", "Shots", "Damage", "Crits"}, 0, kill_details_);
    // The three detail tables are capped at 120, 150 and 200 px, so together they take at most 470
    // px however many rows a kill brings.
    tool_table_->setMaximumHeight(120);
    show_rows(tool_table_, 2);
    details->addWidget(tool_table_);
    details->addWidget(new QLabel(QStringLiteral("Loot Items"), kill_details_));
    loot_items_table_ = make_table({"Item", "Qty", "Value (PED)", "Status", "Loot Table"}, 0, kill_details_);
    loot_items_table_->setMaximumHeight(150);
    show_rows(loot_items_table_, 2);
    details->addWidget(loot_items_table_);
    details->addWidget(new QLabel(QStringLiteral("Combat Log"), kill_details_));
    combat_table_ = make_table({"Time", "Event", "Amount", "Tool"}, 1, kill_details_);
    combat_table_->setMaximumHeight(200);
    show_rows(combat_table_, 3);
    details->addWidget(combat_table_);
    // Starts hidden because no kill is selected yet; reset_current_hunt hides it again for a new
    // hunt.
    kill_details_->hide();
    log_layout->addWidget(kill_details_);
    layout->addWidget(log_group, 1);
}

// Shared by the hunt and the session loot. The new table is handed back through the reference
// parameter, so the caller's member is set by the time this returns. The column order has to match
// the rows written by rebuild_loot_table and the LOOT_MU_COL that the totals are read from.
QGroupBox* HuntPage::make_loot_group(const QString& title, QWidget* parent, QTableWidget*& table) {
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(4, 8, 4, 4);
    table = make_table({"Item", "Qty", "TT (PED)", "MU (PED)", "MU Source"}, 0, group);
    table->setMaximumHeight(180);
    show_rows(table, 2);
    // Qt sends customContextMenuRequested only under this policy.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pointer is captured by value after make_table has assigned it, so each menu handler
    // stays with its own table.
    connect(table, &QWidget::customContextMenuRequested, this,
            [this, table](const QPoint& pos) { on_loot_context_menu(table, pos); });
    layout->addWidget(table);
    return group;
}

void HuntPage::build_current_session_tab(QWidget* tab) {
    auto* layout = new QVBoxLayout(tab);
    auto* buttons = new QHBoxLayout();
    stop_btn_ = new QPushButton(QStringLiteral("Stop Session"), tab);
    end_hunt_btn_ = new QPushButton(QStringLiteral("End Hunt"), tab);
    end_hunt_btn_->setToolTip(QStringLiteral("End the current hunt. A new hunt starts on the next kill."));
    // Both buttons stay disabled until on_session_started enables them, as their events carry the
    // id of the running session.
    stop_btn_->setEnabled(false);
    end_hunt_btn_->setEnabled(false);
    connect(stop_btn_, &QPushButton::clicked, this, &HuntPage::on_stop_session);
    connect(end_hunt_btn_, &QPushButton::clicked, this, &HuntPage::on_end_hunt);
    buttons->addWidget(stop_btn_);
    buttons->addWidget(end_hunt_btn_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    status_label_ = new QLabel(tab);
    show_plain(status_label_, IDLE_STATUS);
    layout->addWidget(status_label_);

    auto* splitter = new QSplitter(Qt::Vertical, tab);
    // A copy, since the shared list is const. Inserting at index 1 gives Kills, Hunts, Cost and so
    // on.
    QStringList session_cards = SESSION_CARDS;
    session_cards.insert(1, QStringLiteral("Hunts"));
    splitter->addWidget(
        make_cards(QStringLiteral("Session Summary"), session_cards, session_cards_, splitter));

    auto* hunts = new QGroupBox(QStringLiteral("Hunts"), splitter);
    auto* hunts_layout = new QVBoxLayout(hunts);
    hunt_tree_ = new QTreeWidget(hunts);
    hunt_tree_->setHeaderLabels(
        {"Hunt / Encounter", "Mob", "Kills", "Damage", "Loot (PED)", "Cost", "Return %"});
    hunt_tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // update_hunt_tree adds top-level rows without children, so there is nothing to expand.
    hunt_tree_->setRootIsDecorated(false);
    hunts_layout->addWidget(hunt_tree_);
    splitter->addWidget(hunts);

    auto* encounters = new QGroupBox(QStringLiteral("All Encounters"), splitter);
    auto* encounters_layout = new QVBoxLayout(encounters);
    encounters_table_ = make_table({"Mob", "Source", "Damage Dealt", "Damage Taken", "Shots", "Crits",
                                    "Loot (PED)", "Cost", "Confidence"},
                                   0, encounters);
    encounters_layout->addWidget(encounters_table_);
    splitter->addWidget(encounters);

    splitter->addWidget(make_loot_group(QStringLiteral("Session Loot"), splitter, session_loot_table_));
    // One size per pane, in the order they were added: summary, hunts, encounters, loot. Qt shares
    // out the real height in proportion, so the summary gets about one seventh and the others two
    // sevenths each, as far as their minimum sizes allow.
    splitter->setSizes({100, 200, 200, 200});
    layout->addWidget(splitter, 1);
}

void HuntPage::build_analytics_tab(QWidget* inner) {
    auto* layout = new QVBoxLayout(inner);
    layout->addWidget(new QLabel(QStringLiteral("Per-Hunt Statistics"), inner));
    analytics_hunts_table_ = make_table(
        {"Hunt", "Mob", "Kills", "DPS", "Cost/Kill", "Return %", "Kill Rate (/hr)", "Tools Used"}, 0, inner);
    layout->addWidget(analytics_hunts_table_);
    // The message is attached to the table, so the table has to exist first; the tools table below
    // follows the same order.
    EmptyState::attach(analytics_hunts_table_, QString::fromUtf8(NO_HUNT_STATISTICS_TEXT));
    layout->addWidget(new QLabel(QStringLiteral("Tool Usage Breakdown"), inner));
    analytics_tools_table_ = make_table({"Tool", "Shots", "Damage", "Crits"}, 0, inner);
    layout->addWidget(analytics_tools_table_);
    EmptyState::attach(analytics_tools_table_, QString::fromUtf8(NO_TOOL_STATISTICS_TEXT));
}

void HuntPage::build_overlay_tab(QWidget* tab) {
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Configure which stats appear in the hunt overlay."), tab));
    auto* group = new QGroupBox(QStringLiteral("Overlay Fields"), tab);
    auto* fields = new QVBoxLayout(group);
    fields->addWidget(new QLabel(QStringLiteral("Overlay configuration coming soon."), group));
    fields->addWidget(new QLabel(QStringLiteral("Position and opacity can be adjusted in Settings."), group));
    layout->addWidget(group);
    layout->addStretch(1);
}

// Status texts can contain mob names that come from the session data, so they go through
// show_plain like the idle text.
void HuntPage::set_status(const QString& text) { show_plain(status_label_, text); }

// Wipes what the previous session left behind, at session level here and at hunt level through
// reset_current_hunt. The history handler is called last, once active_session_id_ holds the new
// id; the stop path keeps the same order.
void HuntPage::on_session_started(const hunt::HuntSessionStart& payload) {
    active_session_id_ = payload.session_id;
    // Taken from the page's clock rather than the payload; on_session_updated measures kills per
    // hour from it with the same clock.
    session_start_time_ = clock_.utc_now();
    stop_btn_->setEnabled(true);
    end_hunt_btn_->setEnabled(true);
    set_status(QStringLiteral("Hunt in progress..."));
    encounters_table_->setRowCount(0);
    hunt_tree_->clear();
    // The session cards start at 0, while reset_current_hunt gives the hunt cards a dash.
    show_all(session_cards_, QStringLiteral("0"));
    session_encounters_.clear();
    session_loot_table_->setRowCount(0);
    reset_current_hunt();
    on_history_selection_changed();
}

// Common part of a normal stop and a timeout; the callers differ only in the status they set
// afterwards. It clears no cards, tables or encounter lists itself, as on_session_started empties
// those.
void HuntPage::clear_session_state_on_stop() {
    active_session_id_.reset();
    session_start_time_.reset();
    stop_btn_->setEnabled(false);
    end_hunt_btn_->setEnabled(false);
    on_history_selection_changed();
}

void HuntPage::on_session_stopped(const hunt::HuntSessionRef&) {
    clear_session_state_on_stop();
    set_status(IDLE_STATUS);
}

void HuntPage::on_auto_timeout(const hunt::SessionAutoTimeout&) {
    clear_session_state_on_stop();
    set_status(QStringLiteral("Session ended (auto-timeout)"));
}

// Cost, loot and damage come from the summary, but the market value is summed from the session
// loot table as it stands now. Ratios need a positive cost: loot 45 at cost 50 shows 90 %, and
// cost 0 shows a dash.
void HuntPage::on_session_updated(const hunt::SessionSummary& summary) {
    const auto kills = static_cast<double>(summary.kills);
    const double cost = summary.total_cost;
    const double loot = summary.loot_total;
    const double damage = summary.damage_dealt;
    const double mu = get_session_loot_mu_total();
    session_cards_["Kills"]->setText(fixed(kills, 0));
    session_cards_["Hunts"]->setText(fixed(static_cast<double>(summary.hunt_count), 0));
    session_cards_["Cost"]->setText(fixed_or_dash(cost, 2));
    session_cards_["Loot Total"]->setText(fixed(loot, 2));
    session_cards_["Value (MU)"]->setText(fixed_or_dash(mu, 2));
    session_cards_["Return %"]->setText(cost > 0 ? percent(loot / cost * 100.0) : QStringLiteral("-"));
    session_cards_["DPP"]->setText(dpp(damage, cost));
    // The start time is unset outside a session, so an update that arrives after the stop shows a
    // dash instead of reading an empty optional.
    session_cards_["Kills/h"]->setText(session_start_time_ && kills > 0
                                           ? kills_per_hour(kills, *session_start_time_, clock_.utc_now())
                                           : QStringLiteral("-"));
    update_hunt_tree(summary.hunts);
    // The last hunt in the list is taken as the current one and feeds the Current Hunt tab. An
    // empty list is skipped because back() on it is undefined.
    if (!summary.hunts.empty()) update_hunt_summary(summary.hunts.back());
}

// Rebuilt from nothing on each update, so the rows hold no state of their own and a selection in
// the tree does not survive. The number is the hunt's position in the list, starting at 1.
void HuntPage::update_hunt_tree(const std::vector<hunt::HuntSummary>& hunts) {
    hunt_tree_->clear();
    int n = 0;
    for (const auto& hunt : hunts) {
        ++n;
        // A missing percentage becomes 0 and shows as a dash; a hunt that really returned 0 looks
        // the same.
        const double return_pct = hunt.return_pct.value_or(0.0);
        auto* row = new QTreeWidgetItem(hunt_tree_);
        row->setText(0, QStringLiteral("Hunt %1").arg(n));
        row->setText(1, text(hunt.primary_mob, QStringLiteral("?")));
        row->setText(2, fixed(static_cast<double>(hunt.kill_count), 0));
        row->setText(3, fixed(hunt.damage_dealt, 1));
        row->setText(4, fixed(hunt.loot_total, 2));
        row->setText(5, fixed_or_dash(hunt.cost, 2));
        row->setText(6, return_pct != 0 ? percent(return_pct) : QStringLiteral("-"));
    }
}

// Called for each session update that has a hunt and again after a markup change. The second case
// has no new summary, which is why the hunt is kept in last_hunt_data_.
void HuntPage::update_hunt_summary(const hunt::HuntSummary& hunt) {
    last_hunt_data_ = hunt;
    const auto kills = static_cast<double>(hunt.kill_count);
    const double tt = hunt.loot_total;
    const double cost = hunt.cost;
    const double damage = hunt.damage_dealt;
    // Read from the loot table's cells, so the table must be rebuilt before this method is called.
    const double mu = get_hunt_loot_mu_total();
    hunt_cards_["Kills"]->setText(fixed(kills, 0));
    hunt_cards_["Cost"]->setText(fixed_or_dash(cost, 2));
    hunt_cards_["Loot (TT)"]->setText(fixed(tt, 2));
    hunt_cards_["Loot (MU)"]->setText(fixed_or_dash(mu, 2));
    hunt_cards_["TT Return"]->setText(cost > 0 ? percent(tt / cost * 100.0) : QStringLiteral("-"));
    // Example: cost 40, TT 36 and MU 44 give returns of 90 % and 110 %. With no market value this
    // card shows a dash, whereas the TT card shows 0 % for a hunt without loot.
    hunt_cards_["MU Return"]->setText(cost > 0 && mu > 0 ? percent(mu / cost * 100.0) : QStringLiteral("-"));
    hunt_cards_["DPP"]->setText(dpp(damage, cost));
    QString rate = QStringLiteral("-");
    if (kills > 0) {
        // The rate runs from the hunt's own start, not the session's. The cast brings start_time
        // to the system clock's duration, the type kills_per_hour takes.
        rate = kills_per_hour(
            kills, std::chrono::time_point_cast<std::chrono::system_clock::duration>(hunt.start_time),
            clock_.utc_now());
    }
    hunt_cards_["Kills/h"]->setText(rate);
    hunt_cards_["Globals"]->setText(fixed(static_cast<double>(hunt.global_count), 0));
    hunt_cards_["HoFs"]->setText(fixed(static_cast<double>(hunt.hof_count), 0));
}

// Adds the encounter to both lists before anything is rebuilt, because the loot tables are made
// from those lists. The cards are not refreshed here; on_session_updated does that.
void HuntPage::on_encounter_ended(const hunt::MobEncounter& encounter) {
    // The values follow the header order set in build_current_session_tab. Cost has four decimals
    // where damage and loot have two, and confidence is a fraction: 0.85 shows as 85%.
    append_row(
        encounters_table_,
        {qs(encounter.mob_name), qs(encounter.mob_name_source), fixed(encounter.damage_dealt, 2),
         fixed(encounter.damage_taken, 2), fixed(static_cast<double>(encounter.shots_fired), 0),
         fixed(static_cast<double>(encounter.critical_hits), 0), fixed(encounter.effective_loot_ped(), 2),
         fixed_or_dash(encounter.cost, 4), fixed(encounter.confidence * 100.0, 0) + QLatin1Char('%')});
    hunt_encounters_.push_back(encounter);
    session_encounters_.push_back(encounter);
    check_multi_mob();
    update_kill_log();
    rebuild_hunt_loot_table();
    rebuild_session_loot_table();
}

void HuntPage::on_mob_changed(const hunt::MobTargetReport& report) {
    set_status(QStringLiteral("Hunting: ") + qs(report.mob_name));
}

// Clears the hunt's state only. The session's encounters, loot table and cards carry on across
// hunts.
void HuntPage::on_hunt_started(const hunt::HuntSummary& hunt) {
    set_status(QStringLiteral("Hunt started: ") + text(hunt.primary_mob, QStringLiteral("Unknown")));
    reset_current_hunt();
}

// Nothing is cleared when a hunt ends: its figures stay on screen until on_hunt_started or
// on_session_started resets them.
void HuntPage::on_hunt_ended(const hunt::HuntSummary&) {}

void HuntPage::on_hunt_split(const hunt::HuntSplit& split) {
    // Both names go into a single arg call, which fills the places in one pass; chained calls
    // would treat a "%2" inside the first name as a place to fill.
    set_status(QStringLiteral("Hunt split: %1 -> %2")
                   .arg(text(split.old_mob, QStringLiteral("?")), text(split.new_mob, QStringLiteral("?"))));
}

// Brings the Current Hunt tab back to its empty state for a new hunt or session. The list and the
// selected id are cleared before the kill log, since emptying the log can call on_kill_selected,
// which should not find the old hunt's data.
void HuntPage::reset_current_hunt() {
    hunt_encounters_.clear();
    hunt_is_multi_mob_ = false;
    last_hunt_data_.reset();
    selected_encounter_id_.reset();
    show_all(hunt_cards_, QStringLiteral("-"));
    kill_log_->setRowCount(0);
    hunt_loot_table_->setRowCount(0);
    // The column's visibility outlives the rows, so it is shown again along with the cleared
    // multi-mob flag.
    kill_log_->setColumnHidden(MULTI_MOB_MULTIPLIER_COL, false);
    kill_details_->hide();
    tool_table_->setRowCount(0);
    loot_items_table_->setRowCount(0);
    combat_table_->setRowCount(0);
}

// Only publishes the event. The id, buttons and status change in on_session_stopped, so a stop
// from elsewhere updates the page the same way.
void HuntPage::on_stop_session() {
    event_bus_.publish(hunt::hunt_session_stopped_event, hunt::HuntSessionRef{active_session_id_});
}

// Asks for the end of the hunt while the session goes on: the session id is kept and both buttons
// stay enabled.
void HuntPage::on_end_hunt() {
    event_bus_.publish(hunt::hunt_end_requested_event, hunt::HuntSessionRef{active_session_id_});
}

}  // namespace vardant::ui
