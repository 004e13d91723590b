/*
 * Keeps rows for six tables in memory as flat lists of values and writes them through SQLite with
 * multi-row INSERT statements. The add functions append one value per column and then close the
 * row; write() sends the tables that stand alone first and the loot last, and forgets what went
 * in. Values meet their columns by position alone, so the Table enum, kShapes and the order of the
 * appends must agree. HeldRows takes no lock itself: HeldRowsState pairs two of them with a mutex
 * and flags, through which the owner and the writer thread hand rows over and pass failures back.
 */
#include "client/core/database/held_rows.h"

#include "client/core/database/database.h"
#include "client/core/database/database_sqlite.h"

#include <sqlite3.h>

#include <array>

namespace vardant {
namespace {

// One entry per table, found by the Table enum's value, so kShapes must list the tables in the
// enum's order.
struct TableShape {
    std::string_view insert;  // up to VALUES
    // Must equal both the number of names in the column list and the number of values an add
    // function appends per row; write_table() and drop_front() step through the values by it.
    std::size_t columns;
};

// OR FAIL: a failing row keeps the rows before it instead of undoing the
// statement, so SQLite needs no statement journal (a copy of every page the
// statement changes). The rows are checked before they are held, and a
// failure that is not the row's (a full disk) takes the transaction back.
constexpr TableShape kShapes[] = {
    {"INSERT OR FAIL INTO skill_gains (timestamp, skill_name, amount, is_attribute, session_id) VALUES ", 5},
    {"INSERT OR FAIL INTO combat_events (timestamp, event_type, amount, session_id) VALUES ", 4},
    {"INSERT OR FAIL INTO enhancer_breaks (timestamp, enhancer_name, item_name, remaining, shrapnel_ped, "
     "session_id) VALUES ",
     6},
    {"INSERT OR FAIL INTO tier_increases (timestamp, item_name, tier) VALUES ", 3},
    {"INSERT OR FAIL INTO loot_groups (timestamp, total_value_ped, session_id) VALUES ", 3},
    {"INSERT OR FAIL INTO loot_items (group_id, item_name, quantity, value_ped) VALUES ", 4},
};
// The position of group_id in the loot_items column list; write_table() replaces the value there
// with a real id, so it has to move if the list is reordered.
constexpr std::size_t kGroupColumn = 0;  // of loot_items

// Rows per statement, largest first: any count is written with few statements.
constexpr std::array<std::size_t, 4> kChunks = {64, 16, 4, 1};

// All texts are built on the first call and kept for the life of the program, so the reference
// stays valid. For tier_increases and a chunk of 4 the text ends in four groups of "(?, ?, ?)".
// The largest statement binds 64 * 6 = 384 values.
const std::string& insert_text(std::size_t table, std::size_t chunk_index) {
    static const auto texts = [] {
        std::array<std::array<std::string, kChunks.size()>, std::size(kShapes)> built;
        for (std::size_t t = 0; t < std::size(kShapes); ++t) {
            std::string row = "(";
            for (std::size_t c = 0; c < kShapes[t].columns; ++c) row += c == 0 ? "?" : ", ?";
            row += ')';
            for (std::size_t k = 0; k < kChunks.size(); ++k) {
                std::string& sql = built[t][k];
                sql = kShapes[t].insert;
                for (std::size_t r = 0; r < kChunks[k]; ++r) {
                    if (r > 0) sql += ", ";
                    sql += row;
                }
            }
        }
        return built;
    }();
    return texts[table][chunk_index];
}

// The name must be the same in all three statements, since SQLite finds a savepoint by its name.
constexpr std::string_view kLootSavepoint = "SAVEPOINT held_loot";
constexpr std::string_view kLootRelease = "RELEASE held_loot";
constexpr std::string_view kLootRollbackTo = "ROLLBACK TO held_loot";
constexpr std::string_view kRollbackAll = "ROLLBACK";

}  // namespace

// The value keeps an offset, not a pointer, because appending may move the buffer that all text of
// the table shares.
void HeldRows::add_text(Table table, std::string_view text) {
    Rows& rows = tables_[table];
    Value value;
    value.kind = Value::Kind::text;
    value.offset = rows.text.size();
    value.size = text.size();
    rows.text.append(text);
    rows.values.push_back(value);
}

void HeldRows::add_optional_text(Table table, const std::optional<std::string>& text) {
    if (text) {
        add_text(table, *text);
    } else {
        // A default Value has the kind null; it still takes the column's slot, without which every
        // later value would shift by one.
        tables_[table].values.emplace_back();
    }
}

void HeldRows::add_integer(Table table, int64_t value) {
    tables_[table].values.push_back(Value{Value::Kind::integer, value});
}

void HeldRows::add_real(Table table, double value) {
    tables_[table].values.push_back(Value{Value::Kind::real, 0, value});
}

// Call it once all columns of the row are appended: row_count times the column count must equal
// the number of values.
void HeldRows::end_row(Table table) {
    ++tables_[table].row_count;
    ++size_;
}

void HeldRows::add_skill_gain(std::string_view timestamp, std::string_view skill_name, double amount,
                              bool is_attribute, const std::optional<std::string>& session_id) {
    add_text(skill_gains, timestamp);
    add_text(skill_gains, skill_name);
    add_real(skill_gains, amount);
    add_integer(skill_gains, is_attribute ? 1 : 0);
    add_optional_text(skill_gains, session_id);
    end_row(skill_gains);
}

void HeldRows::add_combat_event(std::string_view timestamp, std::string_view event_type,
                                std::optional<double> amount, const std::optional<std::string>& session_id) {
    add_text(combat_events, timestamp);
    add_text(combat_events, event_type);
    if (amount) {
        add_real(combat_events, *amount);
    } else {
        tables_[combat_events].values.emplace_back();
    }
    add_optional_text(combat_events, session_id);
    end_row(combat_events);
}

void HeldRows::add_enhancer_break(std::string_view timestamp, std::string_view enhancer_name,
                                  std::string_view item_name, int64_t remaining, double shrapnel_ped,
                                  const std::optional<std::string>& session_id) {
    add_text(enhancer_breaks, timestamp);
    add_text(enhancer_breaks, enhancer_name);
    add_text(enhancer_breaks, item_name);
    add_integer(enhancer_breaks, remaining);
    add_real(enhancer_breaks, shrapnel_ped);
    add_optional_text(enhancer_breaks, session_id);
    end_row(enhancer_breaks);
}

void HeldRows::add_tier_increase(std::string_view timestamp, std::string_view item_name, double tier) {
    add_text(tier_increases, timestamp);
    add_text(tier_increases, item_name);
    add_real(tier_increases, tier);
    end_row(tier_increases);
}

void HeldRows::add_loot_group(std::string_view timestamp, double total_value,
                              const std::vector<LootLine>& items,
                              const std::optional<std::string>& session_id) {
    // Read before end_row() raises the count, so it is the group's index from 0. With two groups
    // already held the new one gets 2, and its items later take the third id that write_table()
    // collected.
    const auto group = static_cast<int64_t>(tables_[loot_groups].row_count);
    add_text(loot_groups, timestamp);
    add_real(loot_groups, total_value);
    add_optional_text(loot_groups, session_id);
    end_row(loot_groups);
    for (const LootLine& item : items) {
        add_integer(loot_items, group);  // the group's place; its id once written
        add_text(loot_items, item.item_name);
        add_integer(loot_items, item.quantity);
        add_real(loot_items, item.value);
        end_row(loot_items);
    }
}

void HeldRows::write(SqliteConnection& connection) {
    for (const Table table : {combat_events, skill_gains, enhancer_breaks, tier_increases}) {
        std::size_t written = 0;
        try {
            // `written` is passed by reference so that the count survives a throw and the handler
            // knows how many rows to drop.
            write_table(connection, table, tables_[table], written, nullptr, nullptr);
        } catch (...) {
            // The written rows are stored; the rest stay held, in order.
            drop_front(table, written);
            throw;
        }
        drop_front(table, written);
    }
    write_loot(connection);
}

void HeldRows::write_loot(SqliteConnection& connection) {
    // Items are added only together with a group, so no groups means no items either.
    if (tables_[loot_groups].row_count == 0) return;
    // The items need their groups' ids: the groups and items go in whole, or
    // stay held whole.
    connection.exec_cached(kLootSavepoint);
    try {
        std::vector<int64_t> ids;
        ids.reserve(tables_[loot_groups].row_count);
        std::size_t written = 0;
        // The groups go first because this call fills `ids`, which the items' call looks up by the
        // group's place.
        write_table(connection, loot_groups, tables_[loot_groups], written, &ids, nullptr);
        write_table(connection, loot_items, tables_[loot_items], written, nullptr, &ids);
        connection.exec_cached(kLootRelease);
    } catch (...) {
        // If the whole transaction is already gone, the savepoint went with it and there is
        // nothing to undo.
        if (connection.in_transaction()) {
            try {
                connection.exec_cached(kLootRollbackTo);
                // ROLLBACK TO undoes the changes but leaves the savepoint open; the release closes
                // it.
                connection.exec_cached(kLootRelease);
            } catch (const DatabaseError&) {
                // The original failure is what the caller sees.
            }
        }
        throw;
    }
    // Reached only after the release succeeded. Dropping both tables together keeps the group
    // places right, as these count from the first held group.
    drop_front(loot_groups, tables_[loot_groups].row_count);
    drop_front(loot_items, tables_[loot_items].row_count);
}

// `count` must not exceed the table's row_count. After a partial drop the text buffer stays whole,
// because the offsets of the remaining values still point into it.
void HeldRows::drop_front(Table table, std::size_t count) {
    Rows& rows = tables_[table];
    size_ -= count;
    if (count == rows.row_count) {
        rows.values.clear();
        rows.text.clear();  // nothing refers to it any more
        rows.row_count = 0;
        return;
    }
    rows.values.erase(rows.values.begin(),
                      rows.values.begin() + static_cast<std::ptrdiff_t>(count * kShapes[table].columns));
    rows.row_count -= count;
}

// Takes the largest chunk that fits until no row is left: 90 rows go in as 64, 16, 4, 4, 1 and 1.
// The last chunk size is 1, so the search for a fitting one always ends.
void HeldRows::write_table(SqliteConnection& connection, Table table, const Rows& rows, std::size_t& written,
                           std::vector<int64_t>* new_ids, const std::vector<int64_t>* group_ids) {
    const std::size_t columns = kShapes[table].columns;
    written = 0;
    while (written < rows.row_count) {
        const std::size_t left = rows.row_count - written;
        std::size_t chunk_index = 0;
        while (kChunks[chunk_index] > left) ++chunk_index;
        const std::size_t chunk = kChunks[chunk_index];
        sqlite3_stmt* statement = connection.prepare_cached(insert_text(table, chunk_index));
        // SQLite refuses new bindings on a statement that was stepped and not reset, and the next
        // pass may get this same cached statement.
        StatementReset reset_statement(statement);
        const Value* value = rows.values.data() + written * columns;
        for (std::size_t index = 0; index < chunk * columns; ++index, ++value) {
            // SQLite numbers its parameters from 1.
            const int place = static_cast<int>(index) + 1;
            switch (value->kind) {
                case Value::Kind::null:
                    sqlite3_bind_null(statement, place);
                    break;
                case Value::Kind::integer:
                    // Only the group column of loot items is translated. With 4 columns, index 8
                    // is the third row's group column (8 % 4 = 0), while index 10 is its quantity
                    // and is bound as it stands.
                    sqlite3_bind_int64(statement, place,
                                       group_ids != nullptr && index % columns == kGroupColumn
                                           ? (*group_ids)[static_cast<std::size_t>(value->integer)]
                                           : value->integer);
                    break;
                case Value::Kind::real:
                    sqlite3_bind_double(statement, place, value->real);
                    break;
                case Value::Kind::text:
                    // SQLITE_STATIC means SQLite does not copy the text, so the buffer must stay
                    // unchanged until the step is done; rows are dropped only after this function
                    // ends. data() of a std::string is never null, so an empty text is bound as
                    // text and not as NULL.
                    sqlite3_bind_text64(statement, place, rows.text.data() + value->offset, value->size,
                                        SQLITE_STATIC, SQLITE_UTF8);
                    break;
            }
        }
        const int rc = sqlite3_step(statement);
        if (rc != SQLITE_DONE) {
            // Taken before the ROLLBACK below, which would replace the connection's last error.
            DatabaseError failure = connection.error(rc, true);
            // OR FAIL keeps the rows before the failing one, and which
            // ones those are is not known. Where SQLite kept the
            // transaction, it is taken back here: every row since the
            // last commit is read again, none is stored twice. A loot
            // write takes back only its own savepoint.
            if (!failure.rolled_back() && table != loot_groups && table != loot_items &&
                connection.in_transaction()) {
                try {
                    connection.exec_cached(kRollbackAll);
                } catch (const DatabaseError&) {
                    // Whether it went is asked below.
                }
                // The connection's state decides, not the outcome of the ROLLBACK call, as that
                // may have thrown.
                if (!connection.in_transaction()) {
                    failure = DatabaseError(failure.code(), failure.extended_code(), failure.what(), true);
                }
            }
            throw failure;
        }
        if (new_ids != nullptr) {
            // One writer inside the transaction and an AUTOINCREMENT key:
            // the statement's rows took the ids up to the last one in turn.
            const int64_t last = connection.last_insert_id();
            // Lists the ids in row order: with a chunk of 4 and a last id of 12 it adds 9, 10, 11
            // and 12.
            for (std::size_t k = chunk; k > 0; --k) new_ids->push_back(last - static_cast<int64_t>(k) + 1);
        }
        // Advanced only after the step succeeded, so a failing chunk is never counted.
        written += chunk;
    }
}

void HeldRows::clear() {
    for (const Table table :
         {skill_gains, combat_events, enhancer_breaks, tier_increases, loot_groups, loot_items}) {
        drop_front(table, tables_[table].row_count);
    }
}

// Clearing `in_flight` while `handed` is set needs the database's lock too, taken before this
// mutex. A stored owner_error is kept and still reaches the owner.
void HeldRowsState::drop() {
    std::lock_guard lock(mutex);
    filling.clear();
    in_flight.clear();
    handed = false;
    may_hold = false;
    changed.notify_all();
}

// Only lowers the flag: write() has already emptied `in_flight` by dropping what it wrote. From
// here on it may be swapped with `filling`.
void HeldRowsState::in_flight_written() {
    std::lock_guard lock(mutex);
    handed = false;
    changed.notify_all();
}

// Replaces a failure that was not raised yet, so the owner sees the latest one. The held rows are
// left alone.
void HeldRowsState::keep_for_owner(const DatabaseError& error) {
    std::lock_guard lock(mutex);
    owner_error = error;
    may_hold = false;
    changed.notify_all();
}

void HeldRowsState::raise_owner_error_locked() {
    if (!owner_error) return;
    // Moved out and cleared before the throw, so that the next call finds nothing and returns.
    DatabaseError error = std::move(*owner_error);
    owner_error.reset();
    throw error;
}

}  // namespace vardant
