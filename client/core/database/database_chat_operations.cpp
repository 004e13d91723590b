// Operations of the chat-log pipeline and the screen reader.
#include "client/core/database/database.h"

#include "client/core/database/held_rows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vardant {

// Yields a position only when the single stored row belongs to exactly this path; no row, or a row
// saved for another file, gives nullopt. last_timestamp is saved but not read back here.
std::optional<ParserPosition> Database::get_parser_state(std::string_view file_path) {
    return run(CommitRule::none, [&](DatabaseUnit& unit) -> std::optional<ParserPosition> {
        // The comparison is exact (letter case included): a position belongs to one path.
        auto row = unit.query_one(
            "SELECT byte_offset, last_line_number, file_hash FROM parser_state WHERE id = 1 AND file_path = "
            "?",
            {file_path});
        if (!row) return std::nullopt;
        ParserPosition position;
        // Both columns are NOT NULL, so the conversions need no null check, unlike file_hash
        // below.
        position.byte_offset = (*row)["byte_offset"].get<int64_t>();
        position.last_line_number = (*row)["last_line_number"].get<int64_t>();
        if ((*row)["file_hash"].is_string()) position.file_hash = (*row)["file_hash"].get<std::string>();
        return position;
    });
}

// Saves the position as a write of its own. The overload taking a DatabaseUnit does the same
// inside a unit the caller already holds, so the position can go along with other statements.
void Database::save_parser_state(std::string_view file_path, int64_t byte_offset, int64_t last_line_number,
                                 std::optional<std::string> last_timestamp,
                                 std::optional<std::string> file_hash) {
    run_single_chat_write([&](DatabaseUnit& unit) {
        save_parser_state(unit, file_path, byte_offset, last_line_number, std::move(last_timestamp),
                          std::move(file_hash));
    });
}

void Database::save_parser_state(DatabaseUnit& unit, std::string_view file_path, int64_t byte_offset,
                                 int64_t last_line_number, std::optional<std::string> last_timestamp,
                                 std::optional<std::string> file_hash) {
    // The table holds one row at most, with id 1, and the upsert overwrites all its other columns.
    // Saving A at offset 500 and then B at 0 leaves only B, so get_parser_state for A returns
    // nullopt. A timestamp or hash passed as absent replaces the old one instead of keeping it.
    unit.execute(
        "INSERT INTO parser_state (id, file_path, byte_offset, last_line_number, last_timestamp, file_hash) "
        "VALUES (1, ?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET file_path = excluded.file_path, "
        "byte_offset = excluded.byte_offset, last_line_number = excluded.last_line_number, "
        "last_timestamp = excluded.last_timestamp, file_hash = excluded.file_hash",
        {file_path, byte_offset, last_line_number, last_timestamp, file_hash});
}

// Offers the row to hold_row first; if that returns true, no SQL runs here. Otherwise the row is
// inserted at once as a single write.
void Database::insert_skill_gain(std::string_view timestamp, std::string_view skill_name, double amount,
                                 bool is_attribute, std::optional<std::string> session_id) {
    // NaN and a missing text would be NULL in a NOT NULL column: such a row
    // fails, and fails now.
    if (timestamp.data() != nullptr && skill_name.data() != nullptr && !std::isnan(amount)) {
        // The lambda refers to the arguments, and the string views to the caller's text, so it can
        // be used only while this call is running.
        const auto add = [&](HeldRows& rows) {
            rows.add_skill_gain(timestamp, skill_name, amount, is_attribute, session_id);
        };
        if (hold_row(held_row_adder(add))) return;
    }
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO skill_gains (timestamp, skill_name, amount, is_attribute, session_id) "
            "VALUES (?, ?, ?, ?, ?)",
            {timestamp, skill_name, amount, is_attribute, session_id});
    });
}

// amount is nullable in combat_events, so unlike insert_skill_gain no NaN check stands before the
// hold: SQLite stores NaN as NULL, which this column accepts.
void Database::insert_combat_event(std::string_view timestamp, std::string_view event_type,
                                   std::optional<double> amount, std::optional<std::string> session_id) {
    if (timestamp.data() != nullptr && event_type.data() != nullptr) {
        const auto add = [&](HeldRows& rows) {
            rows.add_combat_event(timestamp, event_type, amount, session_id);
        };
        if (hold_row(held_row_adder(add))) return;
    }
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO combat_events (timestamp, event_type, amount, session_id) VALUES (?, ?, ?, ?)",
            {timestamp, event_type, amount, session_id});
    });
}

// Returns no id, which is what allows the group to be held; a caller that needs the id must use
// insert_loot_group.
void Database::store_loot_group(std::string_view timestamp, double total_value,
                                const std::vector<LootLine>& items, std::optional<std::string> session_id) {
    const auto item_may_wait = [](const LootLine& item) { return !std::isnan(item.value); };
    // One NaN sends the whole group down the direct path, not just its line: with item values 0.5
    // and NaN, neither item is held. An empty item list passes all_of, so a group without items
    // may be held too.
    if (timestamp.data() != nullptr && !std::isnan(total_value) &&
        std::all_of(items.begin(), items.end(), item_may_wait)) {
        const auto add = [&](HeldRows& rows) {
            rows.add_loot_group(timestamp, total_value, items, session_id);
        };
        if (hold_row(held_row_adder(add))) return;
    }
    // session_id can be moved here because the lambda that refers to it is no longer used once
    // hold_row has returned false.
    insert_loot_group(timestamp, total_value, items, std::move(session_id));
}

// Writes the group and its items in one unit and returns the group's id. The group must come
// first, since each item row references it.
int64_t Database::insert_loot_group(std::string_view timestamp, double total_value,
                                    const std::vector<LootLine>& items,
                                    std::optional<std::string> session_id) {
    return run(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute("INSERT INTO loot_groups (timestamp, total_value_ped, session_id) VALUES (?, ?, ?)",
                     {timestamp, total_value, session_id});
        // Must be read before the loop: loot_items has generated ids of its own. If the group gets
        // 7 and its two items 31 and 32, a read after the loop would give 32.
        const int64_t group_id = unit.last_insert_id();
        for (const LootLine& item : items) {
            unit.execute(
                "INSERT INTO loot_items (group_id, item_name, quantity, value_ped) VALUES (?, ?, ?, ?)",
                {group_id, item.item_name, item.quantity, item.value});
        }
        return group_id;
    });
}

void Database::insert_enhancer_break(std::string_view timestamp, std::string_view enhancer_name,
                                     std::string_view item_name, int64_t remaining, double shrapnel_ped,
                                     std::optional<std::string> session_id) {
    // Checks just the inputs that could end up as NULL in a NOT NULL column. remaining is an
    // integer and cannot, and session_id may be NULL.
    if (timestamp.data() != nullptr && enhancer_name.data() != nullptr && item_name.data() != nullptr &&
        !std::isnan(shrapnel_ped)) {
        const auto add = [&](HeldRows& rows) {
            rows.add_enhancer_break(timestamp, enhancer_name, item_name, remaining, shrapnel_ped, session_id);
        };
        if (hold_row(held_row_adder(add))) return;
    }
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO enhancer_breaks (timestamp, enhancer_name, item_name, remaining, shrapnel_ped, "
            "session_id) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {timestamp, enhancer_name, item_name, remaining, shrapnel_ped, session_id});
    });
}

// Follows the same hold-or-insert path as insert_skill_gain, but tier_increases has no session
// column, so the row is tied to no session.
void Database::insert_tier_increase(std::string_view timestamp, std::string_view item_name, double tier) {
    if (timestamp.data() != nullptr && item_name.data() != nullptr && !std::isnan(tier)) {
        const auto add = [&](HeldRows& rows) { rows.add_tier_increase(timestamp, item_name, tier); };
        if (hold_row(held_row_adder(add))) return;
    }
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute("INSERT INTO tier_increases (timestamp, item_name, tier) VALUES (?, ?, ?)",
                     {timestamp, item_name, tier});
    });
}

// Has no held path: each snapshot goes straight to the database, where the NOT NULL columns refuse
// a NaN or a missing text.
void Database::insert_skill_snapshot(std::string_view scan_timestamp, std::string_view skill_name,
                                     std::string_view rank, double current_points, double progress_percent,
                                     std::string_view category) {
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO skill_snapshots (scan_timestamp, skill_name, rank, current_points, "
            "progress_percent, "
            "category) VALUES (?, ?, ?, ?, ?, ?)",
            {scan_timestamp, skill_name, rank, current_points, progress_percent, category});
    });
}

// Empties the parsed and hunt tables but keeps skill_snapshots, parser_state, custom_item_markups
// and both pending queues. Because parser_state stays, a reader that resumes from the saved
// position does not go back over the old lines.
void Database::clear_parsed_data() {
    // Children before their parents, so the enforced references hold at every step.
    run(CommitRule::always, [&](DatabaseUnit& unit) {
        // These three tables reference mob_encounters, so they must be empty before it is.
        unit.execute("DELETE FROM encounter_loot_items");
        unit.execute("DELETE FROM combat_event_details");
        unit.execute("DELETE FROM encounter_tool_stats");
        unit.execute("DELETE FROM session_loadouts");
        // mob_encounters references both hunts and hunt_sessions, and hunts references
        // hunt_sessions, which fixes the order of these three deletes.
        unit.execute("DELETE FROM mob_encounters");
        unit.execute("DELETE FROM hunts");
        unit.execute("DELETE FROM hunt_sessions");
        unit.execute("DELETE FROM loot_items");
        unit.execute("DELETE FROM loot_groups");
        // From here on the tables neither reference others nor are referenced, so their order is
        // free.
        unit.execute("DELETE FROM combat_events");
        unit.execute("DELETE FROM skill_gains");
        unit.execute("DELETE FROM enhancer_breaks");
        unit.execute("DELETE FROM tier_increases");
        unit.execute("DELETE FROM globals");
        unit.execute("DELETE FROM trade_messages");
    });
}

}  // namespace vardant
