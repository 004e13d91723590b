#pragma once
// What the operations of the Database are written with: a unit of work holds
// the database's one lock for a whole operation and runs its statements.
// Statement texts are literals of the operation's own source (SqlText cannot
// be made from data); values reach SQLite only as bound parameters.
#include "client/core/json.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vardant {

class SqliteConnection;

// How an operation ends.
enum class CommitRule {
    none,       // a read: never commits, may not write
    automatic,  // commits unless the batch flag is set
    always,     // commits, taking along every write a batch left open
};

// An SQL text known at compile time.
class SqlText {
public:
    template <std::size_t N>
    consteval SqlText(const char (&text)[N])
        : text_(text, literal_length(text)) {}  // NOLINT: implicit on purpose

    std::string_view text() const { return text_; }

private:
    // Reading the characters here is what makes a text built at run time fail to compile.
    template <std::size_t N>
    static consteval std::size_t literal_length(const char (&text)[N]) {
        std::size_t length = 0;
        while (length < N && text[length] != '\0') ++length;
        return length;
    }
    std::string_view text_;
};

// One bound value. Texts given as views or lvalues are read when the
// statement runs, so they must outlive the call that binds them.
class SqlParam {
public:
    SqlParam() = default;
    SqlParam(std::nullptr_t) {}
    SqlParam(std::nullopt_t) {}
    template <std::integral T>
    SqlParam(T value) : value_(static_cast<int64_t>(value)) {}  // a bool becomes 0 or 1
    template <std::floating_point T>
    SqlParam(T value) : value_(static_cast<double>(value)) {}
    SqlParam(const char* text) : value_(std::string_view(text)) {}
    SqlParam(std::string_view text) : value_(text) {}
    SqlParam(const std::string& text) : value_(std::string_view(text)) {}
    SqlParam(std::string&& text) : value_(std::move(text)) {}
    template <class T>
    SqlParam(const std::optional<T>& value) {
        if (value) *this = SqlParam(*value);
    }

    // Text, integer, real and flag as themselves; null and containers as null.
    static SqlParam from_json(const Json& value);

    using Value = std::variant<std::monostate, int64_t, double, std::string_view, std::string>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

// A column of the schema and the value to write into it.
struct ColumnValue {
    std::string column;
    SqlParam value;
};

class DatabaseUnit {
public:
    DatabaseUnit(const DatabaseUnit&) = delete;
    DatabaseUnit& operator=(const DatabaseUnit&) = delete;

    // Runs one statement to its end; any rows it yields are dropped.
    void execute(SqlText sql, std::initializer_list<SqlParam> params = {});
    void execute(SqlText sql, std::span<const SqlParam> params);

    // Every row, each an object of the result's columns by name in result
    // order: INTEGER as integer, REAL as real (even when whole), TEXT as
    // text, NULL as null.
    std::vector<Json> query(SqlText sql, std::initializer_list<SqlParam> params = {});
    std::vector<Json> query(SqlText sql, std::span<const SqlParam> params);
    std::optional<Json> query_one(SqlText sql, std::initializer_list<SqlParam> params = {});

    // Rows of `table` with every column of its schema definition, in that
    // order, whatever order an older file keeps them in. `tail` follows
    // "FROM <table>" (WHERE, ORDER BY, LIMIT).
    std::vector<Json> select_rows(std::string_view table, SqlText tail,
                                  std::initializer_list<SqlParam> params = {});

    // UPDATE <table> SET <column> = ?, ... WHERE <key_column> = ?. Only names
    // of the table's schema definition are accepted; anything else fails
    // before a statement runs. No values: nothing runs.
    void update_columns(std::string_view table, std::string_view key_column, const SqlParam& key,
                        std::span<const ColumnValue> values);

    int64_t last_insert_id() const;
    // Rows changed by the last INSERT, UPDATE or DELETE of this unit.
    int64_t changes() const { return changes_; }

private:
    friend class Database;
    // `single_write`: the operation runs one write statement at most.
    // `needs_savepoint`: false when SQLite's own statement atomicity already
    // makes that one statement all-or-nothing.
    DatabaseUnit(SqliteConnection& connection, CommitRule rule, bool single_write, bool needs_savepoint)
        : connection_(connection),
          rule_(rule),
          single_write_(single_write),
          needs_savepoint_(needs_savepoint) {}

    // `sql` from a SqlText (static storage) or built at run time.
    enum class TextKind { literal, built };
    void run(std::string_view sql, TextKind kind, std::span<const SqlParam> params, std::vector<Json>* rows,
             std::size_t max_rows);
    void begin_write();
    // Success: keeps the unit's writes in the open transaction.
    void release();
    // Failure: takes back the unit's writes; earlier writes of a batch stay.
    void abandon() noexcept;
    // After a successful COMMIT.
    void committed() {
        savepoint_open_ = false;
        began_ = false;
    }

    SqliteConnection& connection_;
    CommitRule rule_;
    bool single_write_;
    bool needs_savepoint_;
    int writes_ = 0;
    bool began_ = false;  // this unit opened the transaction
    bool savepoint_open_ = false;
    int64_t changes_ = 0;
};

}  // namespace vardant
