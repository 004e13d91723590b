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

QString HuntPage::global_marker_text(const hunt::MobEncounter& encounter) {
    if (encounter.is_hof) return QStringLiteral("HoF");
    if (encounter.is_global) return QStringLiteral("G");
    return QString();
}

void HuntPage::update_kill_log() {
    kill_log_->setRowCount(0);
    const int count = static_cast<int>(hunt_encounters_.size());
    for (int i = count - 1; i >= 0; --i) {
        const hunt::MobEncounter& encounter = hunt_encounters_[static_cast<size_t>(i)];
        const double loot = encounter.effective_loot_ped();
        const double cost = encounter.cost;
        const int row = kill_log_->rowCount();
        kill_log_->insertRow(row);
        kill_log_->setItem(row, 0, cell(QString::number(i + 1)));
        kill_log_->setItem(row, 1, cell(qs(encounter.mob_name)));
        kill_log_->setItem(row, 2, cell(fixed(loot, 2)));
        kill_log_->setItem(row, 3, cell(fixed_or_dash(cost, 4)));
        kill_log_->setItem(row, MULTI_MOB_MULTIPLIER_COL,
                           cell(cost > 0 ? fixed(loot / cost, 2) + QLatin1Char('x') : QStringLiteral("-")));
        kill_log_->setItem(row, GLOBAL_COL, marker_cell(global_marker_text(encounter)));
    }
}

void HuntPage::check_multi_mob() {
    std::set<std::string> names;
    for (const auto& encounter : hunt_encounters_) names.insert(encounter.mob_name);
    const bool multi = names.size() > 1;
    if (multi == hunt_is_multi_mob_) return;
    hunt_is_multi_mob_ = multi;
    kill_log_->setColumnHidden(MULTI_MOB_MULTIPLIER_COL, multi);
}

void HuntPage::on_kill_selected(int row) {
    const int count = static_cast<int>(hunt_encounters_.size());
    if (row < 0 || row >= count) {
        kill_details_->hide();
        return;
    }
    const hunt::MobEncounter& encounter = hunt_encounters_[static_cast<size_t>(count - 1 - row)];
    const std::string& id = encounter.id;
    selected_encounter_id_ = id.empty() ? std::nullopt : std::optional<std::string>(id);

    tool_table_->setRowCount(0);
    for (const auto& tool : encounter.tool_stats) {
        append_row(tool_table_,
                   {qs(tool.tool_name), fixed(static_cast<double>(tool.shots_fired), 0),
                    fixed(tool.damage_dealt, 2), fixed(static_cast<double>(tool.critical_hits), 0)});
    }

    std::vector<hunt::EncounterLootItem> lines = encounter.loot_items;
    if (lines.empty() && !id.empty()) {
        for (const auto& line : hunt::get_encounter_loot_items(db_, id)) lines.push_back(stored_line(line));
    }
    loot_items_table_->setRowCount(0);
    for (const auto& line : lines) {
        const int r = loot_items_table_->rowCount();
        loot_items_table_->insertRow(r);
        loot_items_table_->setItem(r, 0, cell(qs(line.item_name)));
        loot_items_table_->setItem(r, 1, cell(fixed(static_cast<double>(line.quantity), 0)));
        loot_items_table_->setItem(r, 2, cell(fixed(line.value_ped, 2)));
        if (line.is_blacklisted) {
            loot_items_table_->setItem(r, 3,
                                       cell(QStringLiteral("Blacklisted"), QColor(HUNT_BLACKLISTED_COLOR)));
        } else if (line.is_refining_output) {
            loot_items_table_->setItem(r, 3, cell(QStringLiteral("Refining"), QColor(HUNT_REFINING_COLOR)));
        } else {
            loot_items_table_->setItem(r, 3, cell(QStringLiteral("Loot"), QColor(HUNT_LOOT_COLOR)));
        }
        loot_items_table_->setItem(r, 4,
                                   line.is_in_loot_table
                                       ? cell(QStringLiteral("Yes"))
                                       : cell(QStringLiteral("Unknown"), QColor(HUNT_GLOBAL_COLOR)));
    }

    combat_table_->setRowCount(0);
    if (!id.empty()) {
        for (const auto& shot : hunt::get_encounter_combat_events(db_, id)) {
            const double amount = number(shot, "amount");
            append_row(combat_table_,
                       {clock_part(text(shot, "timestamp", QString())), text(shot, "event_type", QString()),
                        amount != 0 ? fixed(amount, 2) : QStringLiteral("-"),
                        text(shot, "tool_name", QStringLiteral("-"))});
        }
    }
    kill_details_->show();
}

void HuntPage::on_global_event(const chat::GlobalEvent& global) {
    if (!active_session_id_ || hunt_encounters_.empty()) return;
    if (global.global_type != chat::GlobalType::KILL && global.global_type != chat::GlobalType::TEAM_KILL)
        return;
    const QString target = QString::fromStdString(global.target_name).toLower();
    const bool hof = global.is_hof || global.is_ath;
    const auto now = clock_.utc_now();
    const int count = static_cast<int>(hunt_encounters_.size());
    for (int i = count - 1; i >= 0; --i) {
        hunt::MobEncounter& encounter = hunt_encounters_[static_cast<size_t>(i)];
        const auto& end = encounter.end_time;
        if (end && now - *end > GLOBAL_CORRELATION_WINDOW) break;
        const double loot = encounter.effective_loot_ped();
        if (loot <= 0) continue;
        const QString mob = qs(encounter.mob_name).toLower();
        if (std::floor(loot) != global.value || !(mob.contains(target) || target.contains(mob))) continue;
        encounter.is_global = true;
        encounter.is_hof = hof;
        const int row = count - 1 - i;
        if (row < kill_log_->rowCount())
            kill_log_->setItem(row, GLOBAL_COL, marker_cell(global_marker_text(encounter)));
        break;
    }
}

}  // namespace vardant::ui
