// The hunt page's kill log, its kill details and the page's own marking of
// kill globals.
#include <QGroupBox>
#include <QTableWidget>

#include <cmath>
#include <set>

#include "client/chat_parser/chat_records.h"
#include "client/core/clock.h"
#include "client/hunt/hunt_store.h"
#include "client/hunt/hunt_time.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "client/ui/pages/hunt/hunt_page_cells.h"

namespace vardant::ui {

using namespace hunt_cells;

namespace {

// A stored loot line, whose flags are 0/1.
hunt::EncounterLootItem stored_line(const Json& line) {
    const auto on = [&line](const char* key, bool fallback) {
        const auto it = line.find(key);
        if (it == line.end()) return fallback;
        if (it->is_boolean()) return it->get<bool>();
        if (it->is_number()) return it->get<double>() != 0;
        return fallback;
    };
    hunt::EncounterLootItem item;
    item.item_name = text(line, "item_name", QString()).toStdString();
    item.quantity = static_cast<int64_t>(number(line, "quantity"));
    item.value_ped = number(line, "value_ped");
    item.is_blacklisted = on("is_blacklisted", false);
    item.is_refining_output = on("is_refining_output", false);
    item.is_in_loot_table = on("is_in_loot_table", true);
    return item;
}

QTableWidgetItem* marker_cell(const QString& marker) {
    auto* item = cell(marker, marker.isEmpty() ? QColor() : QColor(HUNT_GLOBAL_COLOR));
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Characters 12 to 19 of an ISO time (hours to seconds) when it is long enough.
QString clock_part(const QString& iso) { return iso.size() > 11 ? iso.mid(11, 8) : iso; }

}  // namespace

QString HuntPage::_global_marker_text(const hunt::MobEncounter& encounter) {
    if (encounter.is_hof) return QStringLiteral("HoF");
    if (encounter.is_global) return QStringLiteral("G");
    return QString();
}

void HuntPage::_update_kill_log() {
    _kill_log->setRowCount(0);
    const int count = static_cast<int>(_hunt_encounters.size());
    for (int i = count - 1; i >= 0; --i) {
        const hunt::MobEncounter& encounter = _hunt_encounters[static_cast<size_t>(i)];
        const double loot = encounter.effective_loot_ped();
        const double cost = encounter.cost;
        const int row = _kill_log->rowCount();
        _kill_log->insertRow(row);
        _kill_log->setItem(row, 0, cell(QString::number(i + 1)));
        _kill_log->setItem(row, 1, cell(qs(encounter.mob_name)));
        _kill_log->setItem(row, 2, cell(fixed(loot, 2)));
        _kill_log->setItem(row, 3, cell(fixed_or_dash(cost, 4)));
        _kill_log->setItem(row, MULTI_MOB_MULTIPLIER_COL,
                           cell(cost > 0 ? fixed(loot / cost, 2) + QLatin1Char('x') : QStringLiteral("-")));
        _kill_log->setItem(row, GLOBAL_COL, marker_cell(_global_marker_text(encounter)));
    }
}

void HuntPage::_check_multi_mob() {
    std::set<std::string> names;
    for (const auto& encounter : _hunt_encounters) names.insert(encounter.mob_name);
    const bool multi = names.size() > 1;
    if (multi == _hunt_is_multi_mob) return;
    _hunt_is_multi_mob = multi;
    _kill_log->setColumnHidden(MULTI_MOB_MULTIPLIER_COL, multi);
}

void HuntPage::_on_kill_selected(int row) {
    const int count = static_cast<int>(_hunt_encounters.size());
    if (row < 0 || row >= count) {
        _kill_details->hide();
        return;
    }
    const hunt::MobEncounter& encounter = _hunt_encounters[static_cast<size_t>(count - 1 - row)];
    const std::string& id = encounter.id;
    _selected_encounter_id = id.empty() ? std::nullopt : std::optional<std::string>(id);

    _tool_table->setRowCount(0);
    for (const auto& tool : encounter.tool_stats) {
        append_row(_tool_table,
                   {qs(tool.tool_name), fixed(static_cast<double>(tool.shots_fired), 0),
                    fixed(tool.damage_dealt, 2), fixed(static_cast<double>(tool.critical_hits), 0)});
    }

    std::vector<hunt::EncounterLootItem> lines = encounter.loot_items;
    if (lines.empty() && !id.empty()) {
        for (const auto& line : hunt::get_encounter_loot_items(_db, id)) lines.push_back(stored_line(line));
    }
    _loot_items_table->setRowCount(0);
    for (const auto& line : lines) {
        const int r = _loot_items_table->rowCount();
        _loot_items_table->insertRow(r);
        _loot_items_table->setItem(r, 0, cell(qs(line.item_name)));
        _loot_items_table->setItem(r, 1, cell(fixed(static_cast<double>(line.quantity), 0)));
        _loot_items_table->setItem(r, 2, cell(fixed(line.value_ped, 2)));
        if (line.is_blacklisted) {
            _loot_items_table->setItem(r, 3,
                                       cell(QStringLiteral("Blacklisted"), QColor(HUNT_BLACKLISTED_COLOR)));
        } else if (line.is_refining_output) {
            _loot_items_table->setItem(r, 3, cell(QStringLiteral("Refining"), QColor(HUNT_REFINING_COLOR)));
        } else {
            _loot_items_table->setItem(r, 3, cell(QStringLiteral("Loot"), QColor(HUNT_LOOT_COLOR)));
        }
        _loot_items_table->setItem(r, 4,
                                   line.is_in_loot_table
                                       ? cell(QStringLiteral("Yes"))
                                       : cell(QStringLiteral("Unknown"), QColor(HUNT_GLOBAL_COLOR)));
    }

    _combat_table->setRowCount(0);
    if (!id.empty()) {
        for (const auto& shot : hunt::get_encounter_combat_events(_db, id)) {
            const double amount = number(shot, "amount");
            append_row(_combat_table,
                       {clock_part(text(shot, "timestamp", QString())), text(shot, "event_type", QString()),
                        amount != 0 ? fixed(amount, 2) : QStringLiteral("-"),
                        text(shot, "tool_name", QStringLiteral("-"))});
        }
    }
    _kill_details->show();
}

void HuntPage::_on_global_event(const chat::GlobalEvent& global) {
    if (!_active_session_id || _hunt_encounters.empty()) return;
    if (global.global_type != chat::GlobalType::KILL && global.global_type != chat::GlobalType::TEAM_KILL)
        return;
    const QString target = QString::fromStdString(global.target_name).toLower();
    const bool hof = global.is_hof || global.is_ath;
    const auto now = _clock.utc_now();
    const int count = static_cast<int>(_hunt_encounters.size());
    for (int i = count - 1; i >= 0; --i) {
        hunt::MobEncounter& encounter = _hunt_encounters[static_cast<size_t>(i)];
        const auto& end = encounter.end_time;
        if (end && now - *end > GLOBAL_CORRELATION_WINDOW) break;
        const double loot = encounter.effective_loot_ped();
        if (loot <= 0) continue;
        const QString mob = qs(encounter.mob_name).toLower();
        if (std::floor(loot) != global.value || !(mob.contains(target) || target.contains(mob))) continue;
        encounter.is_global = true;
        encounter.is_hof = hof;
        const int row = count - 1 - i;
        if (row < _kill_log->rowCount())
            _kill_log->setItem(row, GLOBAL_COL, marker_cell(_global_marker_text(encounter)));
        break;
    }
}

}  // namespace vardant::ui
