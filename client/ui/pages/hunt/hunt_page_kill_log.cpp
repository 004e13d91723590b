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

bool flag(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_boolean() && it->get<bool>();
}

QTableWidgetItem* marker_cell(const QString& marker) {
    auto* item = cell(marker, marker.isEmpty() ? QColor() : QColor(HUNT_GLOBAL_COLOR));
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Characters 12 to 19 of an ISO time (hours to seconds) when it is long enough.
QString clock_part(const QString& iso) { return iso.size() > 11 ? iso.mid(11, 8) : iso; }

}  // namespace

QString HuntPage::_global_marker_text(const Json& encounter) {
    if (flag(encounter, "is_hof")) return QStringLiteral("HoF");
    if (flag(encounter, "is_global")) return QStringLiteral("G");
    return QString();
}

void HuntPage::_update_kill_log() {
    _kill_log->setRowCount(0);
    const int count = static_cast<int>(_hunt_encounters.size());
    for (int i = count - 1; i >= 0; --i) {
        const Json& encounter = _hunt_encounters[static_cast<size_t>(i)];
        const double loot = number(encounter, "loot_total_ped");
        const double cost = number(encounter, "cost");
        const int row = _kill_log->rowCount();
        _kill_log->insertRow(row);
        _kill_log->setItem(row, 0, cell(QString::number(i + 1)));
        _kill_log->setItem(row, 1, cell(text(encounter, "mob_name", QStringLiteral("?"))));
        _kill_log->setItem(row, 2, cell(fixed(loot, 2)));
        _kill_log->setItem(row, 3, cell(fixed_or_dash(cost, 4)));
        _kill_log->setItem(row, MULTI_MOB_MULTIPLIER_COL,
                           cell(cost > 0 ? fixed(loot / cost, 2) + QLatin1Char('x') : QStringLiteral("-")));
        _kill_log->setItem(row, GLOBAL_COL, marker_cell(_global_marker_text(encounter)));
    }
}

void HuntPage::_check_multi_mob() {
    std::set<std::string> names;
    for (const auto& encounter : _hunt_encounters)
        names.insert(text(encounter, "mob_name", QString()).toStdString());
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
    const Json& encounter = _hunt_encounters[static_cast<size_t>(count - 1 - row)];
    const std::string id = text(encounter, "id", QString()).toStdString();
    _selected_encounter_id = id.empty() ? std::nullopt : std::optional<std::string>(id);

    _tool_table->setRowCount(0);
    if (const auto tools = encounter.find("tool_stats"); tools != encounter.end() && tools->is_object()) {
        for (const auto& [tool, stats] : tools->items()) {
            append_row(_tool_table, {qs(tool), fixed(number(stats, "shots"), 0),
                                     fixed(number(stats, "damage"), 2), fixed(number(stats, "crits"), 0)});
        }
    }

    std::vector<Json> lines;
    if (const auto items = encounter.find("loot_items"); items != encounter.end() && items->is_array())
        lines.assign(items->begin(), items->end());
    if (lines.empty() && !id.empty()) lines = hunt::get_encounter_loot_items(_db, id);
    _loot_items_table->setRowCount(0);
    for (const auto& line : lines) {
        const int r = _loot_items_table->rowCount();
        _loot_items_table->insertRow(r);
        _loot_items_table->setItem(r, 0, cell(text(line, "item_name", QString())));
        _loot_items_table->setItem(r, 1, cell(fixed(number(line, "quantity"), 0)));
        _loot_items_table->setItem(r, 2, cell(fixed(number(line, "value_ped"), 2)));
        // Stored lines carry their flags as 0/1.
        const auto on = [&line](const char* key, bool fallback) {
            const auto it = line.find(key);
            if (it == line.end()) return fallback;
            if (it->is_boolean()) return it->get<bool>();
            if (it->is_number()) return it->get<double>() != 0;
            return fallback;
        };
        if (on("is_blacklisted", false)) {
            _loot_items_table->setItem(r, 3,
                                       cell(QStringLiteral("Blacklisted"), QColor(HUNT_BLACKLISTED_COLOR)));
        } else if (on("is_refining_output", false)) {
            _loot_items_table->setItem(r, 3, cell(QStringLiteral("Refining"), QColor(HUNT_REFINING_COLOR)));
        } else {
            _loot_items_table->setItem(r, 3, cell(QStringLiteral("Loot"), QColor(HUNT_LOOT_COLOR)));
        }
        _loot_items_table->setItem(r, 4,
                                   on("is_in_loot_table", true)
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
        Json& encounter = _hunt_encounters[static_cast<size_t>(i)];
        const auto end = hunt::parse_hunt_time(text(encounter, "end_time", QString()).toStdString());
        if (end && now - *end > GLOBAL_CORRELATION_WINDOW) break;
        const double loot = number(encounter, "loot_total_ped");
        if (loot <= 0) continue;
        const QString mob = text(encounter, "mob_name", QString()).toLower();
        if (std::floor(loot) != global.value || !(mob.contains(target) || target.contains(mob))) continue;
        encounter["is_global"] = true;
        encounter["is_hof"] = hof;
        const int row = count - 1 - i;
        if (row < _kill_log->rowCount())
            _kill_log->setItem(row, GLOBAL_COL, marker_cell(_global_marker_text(encounter)));
        break;
    }
}

}  // namespace vardant::ui
