#pragma once
// The local SQLite store: one connection, one lock, used from any thread.
// Every SQL statement of the program is one of its operations: a member
// below, or a free function of another folder written on run() (see this
// folder's CMakeLists.txt). An operation holds the lock for all its
// statements and is all-or-nothing: when one of its statements fails, its
// earlier writes are taken back while the writes a batch left open stay.
// After close() every operation raises DatabaseError.
#include "client/core/database/database_error.h"
#include "client/core/database/database_unit.h"
#include "client/core/json.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace vardant {

class Clock;
class HeldRows;
struct HeldRowsState;
class SqliteConnection;

struct DatabaseOptions {
    // How long a statement waits for a lock held by another process.
    std::chrono::milliseconds busy_timeout{5000};
    // Local time of imports and of the recent-globals window; null: the machine's.
    Clock* clock = nullptr;
};

// The stored read position of the chat log.
struct ParserPosition {
    int64_t byte_offset = 0;
    int64_t last_line_number = 0;
    std::optional<std::string> file_hash;
};

// One loot line of a loot group.
struct LootLine {
    std::string item_name;
    int64_t quantity = 0;
    double value = 0;
};

class Database {
public:
    // Creates the folder of `path` when missing, opens or creates the file
    // and creates and migrates the schema. Failures are not caught.
    explicit Database(const std::filesystem::path& path);
    Database(const std::filesystem::path& path, const DatabaseOptions& options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Closes the connection under the lock; a batch still open is discarded.
    // Idempotent; any use afterwards raises "database is closed".
    void close();
    bool is_closed() const { return closed_.load(); }

    // Batch mode: while set, no operation with the automatic rule commits.
    // Its commits also skip the sync of the write-ahead log (synchronous
    // NORMAL): a power loss may then take back the last batches whole, and
    // since a batch commits the read position with its rows, their lines are
    // read again. Other writes keep SQLite's default durability.
    //
    // The thread that begins the batch owns it. Once its transaction has
    // written, the owner's chat rows (skill gains, combat events, enhancer
    // breaks, tier increases, loot groups stored without asking their id)
    // may be held back and written many rows to a statement: by a thread of
    // the database's own while the owner goes on, and in any case before any
    // other operation runs (so every reader sees them) and before a commit.
    // A row waits only where its insert cannot fail for a reason of its own
    // (no trigger on these tables, no NULL in a NOT NULL column). A failure of
    // the later write arrives at the operation that made it and at the
    // owner's next operation. When the batch's transaction is rolled back
    // anywhere but in the owner's own operation, the owner's next operation
    // raises that too, so the owner reads its lost lines again; until then
    // no commit writes the read position.
    void begin_batch();
    // Commits and clears the flag within one holding of the lock.
    void end_batch();
    bool in_batch() const { return batch_.load(); }

    // Called under the lock inside the open transaction just before every
    // COMMIT of any thread. It writes through the unit it is given (the lock
    // is held already) and must take no lock that a thread holding another
    // lock could wait for. Its writes commit or roll back with the rest.
    // An empty function removes it.
    using BeforeCommitHook = std::function<void(DatabaseUnit&)>;
    void set_before_commit_hook(BeforeCommitHook hook);

    // Chat-log position.
    std::optional<ParserPosition> get_parser_state(std::string_view file_path);
    void save_parser_state(std::string_view file_path, int64_t byte_offset, int64_t last_line_number,
                           std::optional<std::string> last_timestamp = std::nullopt,
                           std::optional<std::string> file_hash = std::nullopt);
    // The same write through a unit that is already running (the before-commit hook).
    static void save_parser_state(DatabaseUnit& unit, std::string_view file_path, int64_t byte_offset,
                                  int64_t last_line_number,
                                  std::optional<std::string> last_timestamp = std::nullopt,
                                  std::optional<std::string> file_hash = std::nullopt);

    // Upload queue that survives restarts: `event_type` is "global" or "trade".
    void save_pending_ingestion(std::string_view event_type, const std::vector<Json>& items);
    std::vector<Json> load_pending_ingestion(std::string_view event_type);
    void clear_pending_ingestion(std::string_view event_type);

    // Rows of the chat handlers.
    void insert_skill_gain(std::string_view timestamp, std::string_view skill_name, double amount,
                           bool is_attribute, std::optional<std::string> session_id = std::nullopt);
    void insert_combat_event(std::string_view timestamp, std::string_view event_type,
                             std::optional<double> amount = std::nullopt,
                             std::optional<std::string> session_id = std::nullopt);
    // Returns the new group's id.
    int64_t insert_loot_group(std::string_view timestamp, double total_value,
                              const std::vector<LootLine>& items,
                              std::optional<std::string> session_id = std::nullopt);
    // The same without the id, so that in batch mode the group may wait (see begin_batch).
    void store_loot_group(std::string_view timestamp, double total_value, const std::vector<LootLine>& items,
                          std::optional<std::string> session_id = std::nullopt);
    void insert_enhancer_break(std::string_view timestamp, std::string_view enhancer_name,
                               std::string_view item_name, int64_t remaining, double shrapnel_ped,
                               std::optional<std::string> session_id = std::nullopt);
    void insert_tier_increase(std::string_view timestamp, std::string_view item_name, double tier);

    // Upload staging; a row equal in its key values to a stored one is skipped.
    void insert_global(std::string_view timestamp, std::string_view global_type, std::string_view player_name,
                       std::string_view target_name, double value, std::string_view value_unit,
                       std::optional<std::string> location = std::nullopt, bool is_hof = false,
                       bool is_ath = false);
    void insert_trade_message(std::string_view timestamp, std::string_view channel, std::string_view username,
                              std::string_view message);
    // Upload items {timestamp, type, player, target, value, unit, location, hof, ath} in id order.
    std::vector<Json> get_all_globals();
    // Upload items {timestamp, channel, username, message} in id order.
    std::vector<Json> get_all_trades();
    // Staged globals later than the local time now minus `minutes`, oldest first.
    std::vector<Json> get_recent_globals(int minutes = 5);
    // Deletes the rows equal to the items in their key values; returns how many.
    int64_t delete_ingested_globals(const std::vector<Json>& items);
    int64_t delete_ingested_trades(const std::vector<Json>& items);

    void insert_skill_snapshot(std::string_view scan_timestamp, std::string_view skill_name,
                               std::string_view rank, double current_points, double progress_percent,
                               std::string_view category);

    // Inventory imports made while signed out. Returns the new import's id.
    int64_t save_pending_inventory_import(const Json& items, const Json& unresolved, int64_t raw_count);
    // Unsynced imports {id, items, unresolved, raw_count, imported_at, synced}, newest first.
    std::vector<Json> get_pending_inventory_imports();
    void mark_pending_inventory_synced(int64_t import_id);
    void discard_pending_inventory_imports();

    // Empties the chat, hunt and staging tables before a re-parse.
    void clear_parsed_data();

    // Runs `body(DatabaseUnit&)` as one operation under the lock and returns
    // its result; the entry of every operation, members and free functions
    // alike. Fails with DatabaseError after close() and when the calling
    // thread is already inside an operation (instead of waiting for itself).
    template <class Body>
    auto run(CommitRule rule, Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&>;

protected:
    // The same for an operation of one write statement, which then needs no
    // savepoint of its own in batch mode (the chat handlers' inserts). A
    // second write statement raises.
    template <class Body>
    auto run_single_write(CommitRule rule, Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&>;
    // The same for a chat handler's insert into a table whose rows are never
    // held (automatic rule): rows held in batch mode stay held across it.
    template <class Body>
    auto run_single_chat_write(Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&>;

private:
    // `single_chat_write`: see run_single_chat_write.
    enum class UnitKind { several_writes, single_write, end_of_batch, single_chat_write };
    // A reference to the body without allocating.
    struct UnitBody {
        void* body;
        void (*call)(void* body, DatabaseUnit& unit);
    };
    void run_unit(CommitRule rule, UnitBody body, UnitKind kind);
    template <class Body>
    auto run_as(CommitRule rule, UnitKind kind, Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&>;
    // Holds the row that `add` adds instead of writing it now, when it may
    // wait (see begin_batch); false when it must be written now.
    struct HeldRowAdder {
        const void* row;
        void (*add)(const void* row, HeldRows& rows);
    };
    bool hold_row(HeldRowAdder adder);
    template <class Add>
    static HeldRowAdder held_row_adder(const Add& add) {
        return HeldRowAdder{&add,
                            [](const void* row, HeldRows& rows) { (*static_cast<const Add*>(row))(rows); }};
    }
    // The first row that may wait, under the lock: checks the transaction and the tables.
    bool hold_row_checked(HeldRowAdder adder);
    // Under the lock: every held row goes to the database, oldest first.
    void write_held_rows();
    // Under the lock, after a failure: held rows lost with the transaction
    // are dropped, and the batch's owner learns of a loss caused elsewhere.
    void note_failure(const DatabaseError& error);
    void drop_held_rows();
    // Raises, once, a failure kept for the batch's owner when the caller is the owner.
    void raise_owner_error();
    bool owner_loss_pending();
    void run_held_rows_writer();
    void stop_held_rows_writer();
    void open_schema();
    // Outside a transaction: the durability of the next commit, by the batch flag.
    void match_durability();
    void deduplicate_staging();
    Clock& clock() const;

    std::filesystem::path path_;
    Clock* clock_;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<bool> batch_{false};
    std::atomic<std::thread::id> batch_owner_{};
    std::unique_ptr<HeldRowsState> held_;
    std::atomic<bool> closed_{false};
    std::unique_ptr<SqliteConnection> connection_;
    BeforeCommitHook before_commit_;
    int default_synchronous_ = 2;
    int synchronous_ = 2;
};

template <class Body>
auto Database::run(CommitRule rule, Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&> {
    return run_as(rule, UnitKind::several_writes, std::forward<Body>(body));
}

template <class Body>
auto Database::run_single_write(CommitRule rule, Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&> {
    return run_as(rule, UnitKind::single_write, std::forward<Body>(body));
}

template <class Body>
auto Database::run_single_chat_write(Body&& body) -> std::invoke_result_t<Body&, DatabaseUnit&> {
    return run_as(CommitRule::automatic, UnitKind::single_chat_write, std::forward<Body>(body));
}

template <class Body>
auto Database::run_as(CommitRule rule, UnitKind kind, Body&& body)
    -> std::invoke_result_t<Body&, DatabaseUnit&> {
    using Result = std::invoke_result_t<Body&, DatabaseUnit&>;
    if constexpr (std::is_void_v<Result>) {
        using Stored = std::remove_reference_t<Body>;
        run_unit(rule,
                 UnitBody{const_cast<void*>(static_cast<const void*>(&body)),
                          [](void* b, DatabaseUnit& unit) { (*static_cast<Stored*>(b))(unit); }},
                 kind);
    } else {
        std::optional<Result> result;
        auto store = [&](DatabaseUnit& unit) { result.emplace(body(unit)); };
        run_unit(
            rule,
            UnitBody{&store, [](void* b, DatabaseUnit& unit) { (*static_cast<decltype(store)*>(b))(unit); }},
            kind);
        return std::move(*result);
    }
}

}  // namespace vardant
