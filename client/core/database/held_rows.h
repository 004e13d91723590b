#pragma once
// Chat rows held back during a batch and written later as statements of many
// rows each: a statement of one row spends most of its time opening and
// closing the table and its indexes, so writing 64 rows at once costs about
// half as much per row.
//
// Nothing here decides when a row may wait; Database does (see
// Database::begin_batch).
#include "client/core/database/database_error.h"
#include "client/core/thread.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant {

class SqliteConnection;
struct LootLine;

class HeldRows {
public:
    // Rows (a loot group counts with its items) handed to the writer at once
    // when it is free; while it is not, up to kCapacity rows gather, then the
    // next row waits.
    static constexpr std::size_t kHandOff = 256;
    static constexpr std::size_t kCapacity = 4096;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void add_skill_gain(std::string_view timestamp, std::string_view skill_name, double amount,
                        bool is_attribute, const std::optional<std::string>& session_id);
    void add_combat_event(std::string_view timestamp, std::string_view event_type,
                          std::optional<double> amount, const std::optional<std::string>& session_id);
    void add_enhancer_break(std::string_view timestamp, std::string_view enhancer_name,
                            std::string_view item_name, int64_t remaining, double shrapnel_ped,
                            const std::optional<std::string>& session_id);
    void add_tier_increase(std::string_view timestamp, std::string_view item_name, double tier);
    void add_loot_group(std::string_view timestamp, double total_value, const std::vector<LootLine>& items,
                        const std::optional<std::string>& session_id);

    // Writes every held row, each table's in the order they came. When a
    // statement fails, the rows of the statements before it stay written and
    // are no longer held; its own rows and the later ones stay held. A loot
    // group and its items are written whole or not at all.
    void write(SqliteConnection& connection);
    void clear();

private:
    enum Table : std::size_t {
        skill_gains,
        combat_events,
        enhancer_breaks,
        tier_increases,
        loot_groups,
        loot_items
    };
    static constexpr std::size_t kTables = 6;

    // One bound value: NULL, an integer, a real or text kept in `text`.
    struct Value {
        enum class Kind : uint8_t { null, integer, real, text } kind = Kind::null;
        int64_t integer = 0;
        double real = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    struct Rows {
        std::vector<Value> values;  // columns of one row after another
        std::string text;
        std::size_t row_count = 0;
    };

    void add_text(Table table, std::string_view text);
    void add_optional_text(Table table, const std::optional<std::string>& text);
    void add_integer(Table table, int64_t value);
    void add_real(Table table, double value);
    void end_row(Table table);
    // Writes `rows` in statements of many rows, leaving them as they are;
    // `written` counts the rows of the statements that went in, also when
    // one fails. `group_ids`: for loot items, the ids of the held groups, by
    // their place; `new_ids` gets the ids of the rows written.
    static void write_table(SqliteConnection& connection, Table table, const Rows& rows, std::size_t& written,
                            std::vector<int64_t>* new_ids, const std::vector<int64_t>* group_ids);
    void write_loot(SqliteConnection& connection);
    // Forgets the first `count` rows of `table`.
    void drop_front(Table table, std::size_t count);

    Rows tables_[kTables];
    std::size_t size_ = 0;
};

// The batch owner's held rows and the thread that writes them while the
// owner reads on. Lock order: the database's lock, then `mutex`.
struct HeldRowsState {
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by `mutex`:
    HeldRows filling;                          // the newest rows
    bool handed = false;                       // `in_flight` holds older rows, to be written first
    bool may_hold = false;                     // the open write transaction was checked: rows may wait
    bool writer_due = false;                   // rows were handed since the writer last looked
    bool stop = false;                         // the writer ends
    std::optional<DatabaseError> owner_error;  // for the batch's owner, raised once
    // Written by whoever holds the database's lock while `handed` is set;
    // swapped with `filling` under `mutex` while it is not.
    HeldRows in_flight;
    ThreadHandle writer;

    // Each takes `mutex` and wakes whoever waits on `changed`.
    void drop();               // no rows held, none may be held unchecked
    void in_flight_written();  // `in_flight` went in
    // A failure for the owner's next operation; the next row is checked again.
    void keep_for_owner(const DatabaseError& error);
    // With `mutex` held: raises the owner's failure, once.
    void raise_owner_error_locked();
};

}  // namespace vardant
