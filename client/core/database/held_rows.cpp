#include "client/core/database/held_rows.h"

#include "client/core/database/database_sqlite.h"

#include <sqlite3.h>

#include <array>

namespace vardant {
namespace {

struct TableShape {
    std::string_view insert;  // up to VALUES
    std::size_t columns;
};

constexpr TableShape kShapes[] = {
    {"INSERT INTO skill_gains (timestamp, skill_name, amount, is_attribute, session_id) VALUES ", 5},
    {"INSERT INTO combat_events (timestamp, event_type, amount, session_id) VALUES ", 4},
};

// Rows per statement, largest first: any count is written with few statements.
constexpr std::array<std::size_t, 4> kChunks = {64, 16, 4, 1};

const std::string& insert_text(HeldTable table, std::size_t chunk_index) {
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
    return texts[static_cast<std::size_t>(table)][chunk_index];
}

}  // namespace

std::size_t HeldRows::size() const { return tables_[0].row_count + tables_[1].row_count; }

bool HeldRows::holds(HeldTable table) const { return rows_of(table).row_count > 0; }

void HeldRows::add_text(Rows& rows, std::string_view text) {
    Value value;
    value.kind = Value::Kind::text;
    value.offset = rows.text.size();
    value.size = text.size();
    rows.text.append(text);
    rows.values.push_back(value);
}

void HeldRows::add_optional_text(Rows& rows, const std::optional<std::string>& text) {
    if (text) {
        add_text(rows, *text);
    } else {
        rows.values.emplace_back();
    }
}

void HeldRows::add_skill_gain(std::string_view timestamp, std::string_view skill_name, double amount,
                              bool is_attribute, const std::optional<std::string>& session_id) {
    Rows& rows = rows_of(HeldTable::skill_gains);
    add_text(rows, timestamp);
    add_text(rows, skill_name);
    rows.values.push_back(Value{Value::Kind::real, 0, amount});
    rows.values.push_back(Value{Value::Kind::integer, is_attribute ? 1 : 0});
    add_optional_text(rows, session_id);
    ++rows.row_count;
}

void HeldRows::add_combat_event(std::string_view timestamp, std::string_view event_type,
                                std::optional<double> amount, const std::optional<std::string>& session_id) {
    Rows& rows = rows_of(HeldTable::combat_events);
    add_text(rows, timestamp);
    add_text(rows, event_type);
    if (amount) {
        rows.values.push_back(Value{Value::Kind::real, 0, *amount});
    } else {
        rows.values.emplace_back();
    }
    add_optional_text(rows, session_id);
    ++rows.row_count;
}

void HeldRows::write(SqliteConnection& connection) {
    write_table(connection, HeldTable::combat_events, rows_of(HeldTable::combat_events));
    write_table(connection, HeldTable::skill_gains, rows_of(HeldTable::skill_gains));
}

void HeldRows::write_table(SqliteConnection& connection, HeldTable table, Rows& rows) {
    const std::size_t columns = kShapes[static_cast<std::size_t>(table)].columns;
    std::size_t written = 0;
    try {
        while (written < rows.row_count) {
            const std::size_t left = rows.row_count - written;
            std::size_t chunk_index = 0;
            while (kChunks[chunk_index] > left) ++chunk_index;
            const std::size_t chunk = kChunks[chunk_index];
            sqlite3_stmt* statement = connection.prepare_cached(insert_text(table, chunk_index));
            StatementReset reset(statement);
            const Value* value = rows.values.data() + written * columns;
            for (int index = 1; index <= static_cast<int>(chunk * columns); ++index, ++value) {
                switch (value->kind) {
                    case Value::Kind::null:
                        sqlite3_bind_null(statement, index);
                        break;
                    case Value::Kind::integer:
                        sqlite3_bind_int64(statement, index, value->integer);
                        break;
                    case Value::Kind::real:
                        sqlite3_bind_double(statement, index, value->real);
                        break;
                    case Value::Kind::text:
                        sqlite3_bind_text64(statement, index, rows.text.data() + value->offset, value->size,
                                            SQLITE_STATIC, SQLITE_UTF8);
                        break;
                }
            }
            const int rc = sqlite3_step(statement);
            if (rc != SQLITE_DONE) throw connection.error(rc, true);
            written += chunk;
        }
    } catch (...) {
        // The written rows are stored; the rest stay held, in order.
        rows.values.erase(rows.values.begin(),
                          rows.values.begin() + static_cast<std::ptrdiff_t>(written * columns));
        rows.row_count -= written;
        throw;
    }
    rows.values.clear();
    rows.text.clear();
    rows.row_count = 0;
}

void HeldRows::clear() {
    for (Rows& rows : tables_) {
        rows.values.clear();
        rows.text.clear();
        rows.row_count = 0;
    }
}

}  // namespace vardant
