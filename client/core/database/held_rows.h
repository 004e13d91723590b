#pragma once
// Rows of the two busiest chat tables held back during a batch and written
// later as statements of many rows each: a statement of one row spends most
// of its time opening and closing the table and its indexes, so writing 64
// rows at once costs about half as much per row.
//
// Nothing here decides when a row may wait; Database does (see
// database_held_rows.cpp). Used under the database's lock only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant {

class SqliteConnection;

enum class HeldTable { skill_gains, combat_events };

class HeldRows {
public:
    // Held rows of all tables at most; the next row waits for them to be written.
    static constexpr std::size_t kCapacity = 256;

    bool empty() const { return size() == 0; }
    std::size_t size() const;
    bool holds(HeldTable table) const;

    void add_skill_gain(std::string_view timestamp, std::string_view skill_name, double amount,
                        bool is_attribute, const std::optional<std::string>& session_id);
    void add_combat_event(std::string_view timestamp, std::string_view event_type,
                          std::optional<double> amount, const std::optional<std::string>& session_id);

    // Writes every held row, each table's in the order they came. When a
    // statement fails, the rows of the statements before it stay written and
    // are no longer held; its own rows and the later ones stay held.
    void write(SqliteConnection& connection);
    void clear();

private:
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

    Rows& rows_of(HeldTable table) { return tables_[static_cast<std::size_t>(table)]; }
    const Rows& rows_of(HeldTable table) const { return tables_[static_cast<std::size_t>(table)]; }
    static void add_text(Rows& rows, std::string_view text);
    static void add_optional_text(Rows& rows, const std::optional<std::string>& text);
    static void write_table(SqliteConnection& connection, HeldTable table, Rows& rows);

    Rows tables_[2];
};

}  // namespace vardant
