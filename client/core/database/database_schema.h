#pragma once
// The one definition of the database's tables and indexes. It drives table
// creation, the column migrations, the whitelist of the column-update helper
// and the schema tests; statement texts built from it contain only its own
// identifiers.
#include <span>
#include <string>
#include <string_view>

namespace vardant::schema {

struct Column {
    std::string_view name;
    std::string_view declaration;  // type and constraints
};

struct Table {
    std::string_view name;
    std::span<const Column> columns;

    const Column* find_column(std::string_view column) const;
    // "a, b, c": every column in definition order.
    std::string column_list() const;
};

enum class IndexStage {
    with_tables,       // created with the tables
    after_migrations,  // needs a column that older files gain by migration
    deduplication,     // unique: created only once the duplicates are gone
};

struct Index {
    std::string_view name;
    std::string_view table;
    std::string_view columns;  // "a, b"
    bool unique;
    IndexStage stage;
};

// A column appended to older files by migration.
struct ColumnMigration {
    std::string_view table;
    std::string_view column;
};

// The 20 tables, parents before children.
std::span<const Table> tables();
const Table* find_table(std::string_view name);
// The 20 indexes.
std::span<const Index> indexes();
// The 17 column migrations, in the order they run.
std::span<const ColumnMigration> column_migrations();

std::string create_table_sql(const Table& table);
std::string create_index_sql(const Index& index);
std::string add_column_sql(const Table& table, const Column& column);

}  // namespace vardant::schema
