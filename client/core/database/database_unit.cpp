/*
 * Runs the SQL statements of one operation, binding values, reading rows into JSON and opening a
 * transaction only when a statement is about to write. The public methods build or pass on a text
 * and meet in run(), which picks the statement cache, calls begin_write() for a writing statement
 * and steps it. begin_write() either opens the transaction or, inside one already open, sets a
 * savepoint if the unit needs it. The flags it leaves tell release() and abandon() what to keep or
 * take back, so both act on this unit's writes and not on earlier ones.
 */
#include "client/core/database/database_unit.h"

#include "client/core/database/database_schema.h"
#include "client/core/database/database_sqlite.h"

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include <type_traits>

namespace vardant {
namespace {

// These go to exec_cached, which keys statements by address, so they must be literals in static
// storage. The savepoint name has to be the same in all three texts that use it.
constexpr std::string_view kBegin = "BEGIN";
constexpr std::string_view kSavepoint = "SAVEPOINT operation";
constexpr std::string_view kRelease = "RELEASE operation";
constexpr std::string_view kRollbackToSavepoint = "ROLLBACK TO operation";
constexpr std::string_view kRollback = "ROLLBACK";

void bind(sqlite3_stmt* statement, std::span<const SqlParam> params) {
    // SQLite numbers parameters from 1. A placeholder beyond the end of the list stays null,
    // because StatementReset clears the bindings after each run.
    int index = 1;
    for (const SqlParam& param : params) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    sqlite3_bind_null(statement, index);
                } else if constexpr (std::is_same_v<T, int64_t>) {
                    sqlite3_bind_int64(statement, index, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    sqlite3_bind_double(statement, index, value);
                } else {
                    // The parameters outlive the statement's run.
                    sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_STATIC,
                                        SQLITE_UTF8);
                }
            },
            param.value());
        ++index;
    }
}

Json column_value(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_NULL:
            return nullptr;
        default: {
            // The text is fetched before its byte count, since fetching may convert the value and
            // change its length. Using the count keeps any zero bytes inside the text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        }
    }
}

Json read_row(sqlite3_stmt* statement) {
    Json row = Json::object();
    const int count = sqlite3_column_count(statement);
    row.get_ref<Json::object_t&>().reserve(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
        // The key is the result column's name, so an alias in the SELECT becomes the JSON key. Of
        // two columns with the same name, the later value stays.
        row[sqlite3_column_name(statement, column)] = column_value(statement, column);
    }
    return row;
}

// Returns the schema's own entry, so statement texts are built from its names. An unknown name
// throws before any SQL exists.
const schema::Table& table_of(std::string_view name) {
    const schema::Table* table = schema::find_table(name);
    if (table == nullptr) throw DatabaseError(SQLITE_MISUSE, "unknown table: " + std::string(name));
    return *table;
}

const schema::Column& column_of(const schema::Table& table, std::string_view name) {
    const schema::Column* column = table.find_column(name);
    if (column == nullptr) {
        throw DatabaseError(SQLITE_MISUSE,
                            "unknown column of " + std::string(table.name) + ": " + std::string(name));
    }
    return *column;
}

}  // namespace

SqlParam SqlParam::from_json(const Json& value) {
    // Holds a view into the JSON string, not a copy, so `value` must outlive the statement's run.
    if (value.is_string()) return SqlParam(value.get_ref<const std::string&>());
    if (value.is_boolean()) return SqlParam(value.get<bool>());
    if (value.is_number_integer()) {
        // SQLite integers are signed 64-bit. An unsigned 9223372036854775808 is one above
        // INT64_MAX and would turn negative as int64_t, so it is bound as a real, which may lose
        // low digits.
        if (value.is_number_unsigned() && value.get<uint64_t>() > uint64_t(INT64_MAX)) {
            return SqlParam(value.get<double>());
        }
        return SqlParam(value.get<int64_t>());
    }
    if (value.is_number_float()) return SqlParam(value.get<double>());
    return SqlParam();
}

void DatabaseUnit::execute(SqlText sql, std::initializer_list<SqlParam> params) {
    run(sql.text(), TextKind::literal, std::span(params.begin(), params.size()), nullptr, 0);
}

void DatabaseUnit::execute(SqlText sql, std::span<const SqlParam> params) {
    run(sql.text(), TextKind::literal, params, nullptr, 0);
}

std::vector<Json> DatabaseUnit::query(SqlText sql, std::initializer_list<SqlParam> params) {
    return query(sql, std::span(params.begin(), params.size()));
}

std::vector<Json> DatabaseUnit::query(SqlText sql, std::span<const SqlParam> params) {
    std::vector<Json> rows;
    run(sql.text(), TextKind::literal, params, &rows, SIZE_MAX);
    return rows;
}

std::optional<Json> DatabaseUnit::query_one(SqlText sql, std::initializer_list<SqlParam> params) {
    std::vector<Json> rows;
    // The limit of 1 lets run() stop a reading statement after its first row, so the text needs no
    // LIMIT. No row gives nullopt.
    run(sql.text(), TextKind::literal, std::span(params.begin(), params.size()), &rows, 1);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::vector<Json> DatabaseUnit::select_rows(std::string_view table, SqlText tail,
                                            std::initializer_list<SqlParam> params) {
    const schema::Table& definition = table_of(table);
    std::string sql = "SELECT " + definition.column_list() + " FROM ";
    sql += definition.name;
    sql += ' ';
    sql += tail.text();
    std::vector<Json> rows;
    // This text sits in a local string whose address may later hold another text, so it must be
    // cached by content and not by address.
    run(sql, TextKind::built, std::span(params.begin(), params.size()), &rows, SIZE_MAX);
    return rows;
}

void DatabaseUnit::update_columns(std::string_view table, std::string_view key_column, const SqlParam& key,
                                  std::span<const ColumnValue> values) {
    const schema::Table& definition = table_of(table);
    // The key column is checked even when there are no values, so a wrong name fails in that case
    // too.
    const schema::Column& key_definition = column_of(definition, key_column);
    std::string sql = "UPDATE ";
    sql += definition.name;
    sql += " SET ";
    std::vector<SqlParam> params;
    params.reserve(values.size() + 1);
    for (const ColumnValue& value : values) {
        // The schema's own identifier goes into the text, never the caller's.
        const schema::Column& column = column_of(definition, value.column);
        // `params` doubles as the test for the first column. Values for columns a and b with key
        // column k give "UPDATE t SET a = ?, b = ? WHERE k = ?" and three parameters.
        if (!params.empty()) sql += ", ";
        sql += column.name;
        sql += " = ?";
        params.push_back(value.value);
    }
    if (values.empty()) return;
    sql += " WHERE ";
    sql += key_definition.name;
    sql += " = ?";
    // The key goes last because its placeholder comes last.
    params.push_back(key);
    run(sql, TextKind::built, params, nullptr, 0);
}

int64_t DatabaseUnit::last_insert_id() const { return connection_.last_insert_id(); }

void DatabaseUnit::run(std::string_view sql, TextKind kind, std::span<const SqlParam> params,
                       std::vector<Json>* rows, std::size_t max_rows) {
    sqlite3_stmt* statement =
        kind == TextKind::literal ? connection_.prepare_static(sql) : connection_.prepare_cached(sql);
    // Must come before the first step, so that the write happens inside the transaction or
    // savepoint that can undo it. It may also throw, and then the statement never runs.
    if (sqlite3_stmt_readonly(statement) == 0) begin_write();
    StatementReset reset(statement);
    bind(statement, params);
    // Taken after begin_write(), so a transaction that it just opened counts as open if the step
    // fails.
    const bool was_in_transaction = connection_.in_transaction();
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            if (rows != nullptr && rows->size() < max_rows) {
                rows->push_back(read_row(statement));
                // Only a reading statement may stop early. A writing one that returns rows is
                // stepped on to SQLITE_DONE, with the surplus rows dropped, so that it completes.
                if (rows->size() == max_rows && sqlite3_stmt_readonly(statement) != 0) break;
            }
            continue;
        }
        if (rc == SQLITE_DONE) break;
        throw connection_.error(rc, was_in_transaction);
    }
    // The count belongs to the connection and the next write replaces it, so it is saved at once.
    changes_ = sqlite3_changes64(connection_.handle());
}

void DatabaseUnit::begin_write() {
    if (rule_ == CommitRule::none) {
        throw DatabaseError(SQLITE_MISUSE, "a read operation may not write");
    }
    // The counter moves only for single-write units: the first write makes it 1 and passes, the
    // second makes it 2 and throws before that statement is stepped.
    if (single_write_ && ++writes_ > 1) {
        throw DatabaseError(SQLITE_MISUSE, "an operation of one write statement ran a second one");
    }
    // Later writes of the same unit join the transaction or savepoint that its first write opened.
    if (began_ || savepoint_open_) return;
    if (!connection_.in_transaction()) {
        // A unit that opens the transaction takes it back whole on failure,
        // so it needs no savepoint.
        connection_.exec_cached(kBegin);
        began_ = true;
        return;
    }
    // Inside a transaction opened earlier, a unit that relies on the atomicity of its one
    // statement adds nothing around it.
    if (!needs_savepoint_) return;
    // Marks where this unit starts within the open transaction, so its failure can be undone
    // without losing the writes before it.
    connection_.exec_cached(kSavepoint);
    savepoint_open_ = true;
}

void DatabaseUnit::release() {
    // Releasing merges the writes into the surrounding transaction and does not commit them.
    // `began_` stays set, because a transaction opened by this unit is still open. The check skips
    // a savepoint that vanished with its transaction.
    if (savepoint_open_ && connection_.in_transaction()) connection_.exec_cached(kRelease);
    savepoint_open_ = false;
}

void DatabaseUnit::abandon() noexcept {
    try {
        if (!connection_.in_transaction()) {
            // SQLite rolled everything back already.
        } else if (began_) {
            connection_.exec_cached(kRollback);
        } else if (savepoint_open_) {
            // ROLLBACK TO undoes the writes but leaves the savepoint in place, so RELEASE must
            // follow to remove it. The surrounding transaction stays open with its earlier writes.
            connection_.exec_cached(kRollbackToSavepoint);
            connection_.exec_cached(kRelease);
        }
    } catch (const DatabaseError&) {
        // Nothing more can be done here; the original failure is what the caller sees.
    }
    // Cleared on every path, so that a later call does not act on a transaction or savepoint this
    // unit has given up.
    began_ = false;
    savepoint_open_ = false;
}

}  // namespace vardant
