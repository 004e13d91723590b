// Opening steps of the database: pragmas, schema creation, column
// migrations, de-duplication of the upload staging and the late index.
#include "client/core/database/database.h"
#include "client/core/database/database_schema.h"
#include "client/core/database/database_sqlite.h"
#include "client/core/logger.h"

#include <sqlite3.h>

namespace vardant {
namespace {

void rollback_quietly(SqliteConnection& connection) noexcept {
    try {
        if (connection.in_transaction()) connection.exec("ROLLBACK");
    } catch (const DatabaseError&) {
        // The failure that led here is the one worth reporting.
    }
}

bool is_duplicate_column(const DatabaseError& error) {
    return std::string_view(error.what()).starts_with("duplicate column name");
}

// Keeps the lowest id of every group of rows equal in the unique key.
struct Deduplication {
    std::string_view table;
    std::string_view delete_sql;
};

constexpr Deduplication kDeduplications[] = {
    {"globals",
     "DELETE FROM globals WHERE id NOT IN (SELECT MIN(id) FROM globals "
     "GROUP BY timestamp, global_type, player_name, target_name, value)"},
    {"trade_messages",
     "DELETE FROM trade_messages WHERE id NOT IN (SELECT MIN(id) FROM trade_messages "
     "GROUP BY timestamp, channel, username, message)"},
};

}  // namespace

void Database::open_schema() {
    SqliteConnection& connection = *connection_;
    connection.exec("PRAGMA journal_mode=WAL");
    connection.exec("PRAGMA foreign_keys=ON");

    // Creation never alters an existing table; one transaction, so a crash
    // leaves no half-made schema.
    connection.exec("BEGIN");
    try {
        for (const schema::Table& table : schema::tables()) connection.exec(schema::create_table_sql(table));
        for (const schema::Index& index : schema::indexes()) {
            if (index.stage == schema::IndexStage::with_tables)
                connection.exec(schema::create_index_sql(index));
        }
        connection.exec("COMMIT");
    } catch (...) {
        rollback_quietly(connection);
        throw;
    }

    for (const schema::ColumnMigration& migration : schema::column_migrations()) {
        const schema::Table& table = *schema::find_table(migration.table);
        try {
            connection.exec(schema::add_column_sql(table, *table.find_column(migration.column)));
        } catch (const DatabaseError& error) {
            if (!is_duplicate_column(error)) throw;
        }
    }

    deduplicate_staging();

    for (const schema::Index& index : schema::indexes()) {
        if (index.stage == schema::IndexStage::after_migrations)
            connection.exec(schema::create_index_sql(index));
    }
}

void Database::deduplicate_staging() {
    SqliteConnection& connection = *connection_;
    for (const Deduplication& step : kDeduplications) {
        const schema::Index* unique = nullptr;
        for (const schema::Index& index : schema::indexes()) {
            if (index.stage == schema::IndexStage::deduplication && index.table == step.table)
                unique = &index;
        }
        // Once the unique index stands, no duplicate can exist (the key columns
        // are NOT NULL), and the scan would only lengthen every start.
        if (connection.schema_has(unique->name)) continue;
        try {
            connection.exec("BEGIN");
            connection.exec(step.delete_sql);
            connection.exec(schema::create_index_sql(*unique));
            connection.exec("COMMIT");
        } catch (const DatabaseError& error) {
            rollback_quietly(connection);
            log::get_logger("Database")
                .warning("Removing duplicate rows of {} failed: {}", step.table, error.what());
        }
    }
}

}  // namespace vardant
