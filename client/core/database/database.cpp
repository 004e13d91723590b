#include "client/core/database/database.h"

#include "client/core/clock.h"
#include "client/core/database/database_sqlite.h"
#include "client/core/database/held_rows.h"

#include <sqlite3.h>

#include <algorithm>

namespace vardant {
namespace {

constexpr std::string_view kCommit = "COMMIT";

// Marks the calling thread as the lock's holder for the scope.
class OwnerScope {
public:
    explicit OwnerScope(std::atomic<std::thread::id>& owner) : owner_(owner) {
        owner_.store(std::this_thread::get_id());
    }
    ~OwnerScope() { owner_.store(std::thread::id()); }
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

private:
    std::atomic<std::thread::id>& owner_;
};

DatabaseError closed_error() { return DatabaseError(SQLITE_MISUSE, "database is closed"); }

DatabaseError reentry_error() {
    return DatabaseError(SQLITE_MISUSE,
                         "database operation started inside another operation of the same thread");
}

}  // namespace

Database::Database(const std::filesystem::path& path) : Database(path, DatabaseOptions{}) {}

Database::Database(const std::filesystem::path& path, const DatabaseOptions& options)
    : path_(path), clock_(options.clock), held_(std::make_unique<HeldRowsState>()) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    connection_ = std::make_unique<SqliteConnection>(path, options.busy_timeout);
    open_schema();
    default_synchronous_ = synchronous_ = connection_->synchronous();
    // A catch-up inserts into indexes far larger than SQLite's default 2 MiB
    // page cache (the name index at random places): pages read again from the
    // file cost more than the insert. 16 MiB at most, taken only as used.
    connection_->exec("PRAGMA cache_size = -16384");
}

Database::~Database() {
    try {
        close();
    } catch (const DatabaseError&) {
        // Destroyed from inside one of its own operations; nothing sane is left to do.
    }
}

void Database::close() {
    if (owner_.load() == std::this_thread::get_id()) throw reentry_error();
    stop_held_rows_writer();
    std::lock_guard lock(mutex_);
    drop_held_rows();  // never committed, like the rest of an open batch
    connection_.reset();
    closed_.store(true);
}

void Database::begin_batch() {
    batch_owner_.store(std::this_thread::get_id());
    batch_.store(true);
}

void Database::end_batch() {
    run_unit(CommitRule::always, UnitBody{nullptr, [](void*, DatabaseUnit&) {}}, UnitKind::end_of_batch);
}

void Database::set_before_commit_hook(BeforeCommitHook hook) {
    if (owner_.load() == std::this_thread::get_id()) throw reentry_error();
    std::lock_guard lock(mutex_);
    before_commit_ = std::move(hook);
}

void Database::match_durability() {
    if (connection_->in_transaction()) return;
    const int wanted = batch_.load() ? std::min(1, default_synchronous_) : default_synchronous_;
    if (wanted == synchronous_) return;
    connection_->set_synchronous(wanted);
    synchronous_ = wanted;
}

Clock& Database::clock() const { return clock_ != nullptr ? *clock_ : system_clock(); }

void Database::run_unit(CommitRule rule, UnitBody body, UnitKind kind) {
    if (owner_.load() == std::this_thread::get_id()) throw reentry_error();
    std::lock_guard lock(mutex_);
    OwnerScope owner(owner_);
    if (!connection_) throw closed_error();
    const bool ends_batch = kind == UnitKind::end_of_batch;
    const bool single_write = kind == UnitKind::single_write || kind == UnitKind::single_chat_write;
    const bool chat_write = kind == UnitKind::single_chat_write;
    try {
        raise_owner_error();
        // Held rows go first, unless this unit neither reads them nor commits.
        if (!(chat_write && rule == CommitRule::automatic && batch_.load())) write_held_rows();
    } catch (...) {
        if (ends_batch) batch_.store(false);
        throw;
    }
    match_durability();
    // Only end_batch clears the flag, under this lock: an automatic unit that
    // starts in batch mode ends without a commit, so nothing can need taking
    // back beyond its one statement, which SQLite undoes by itself.
    const bool needs_savepoint = !(single_write && rule == CommitRule::automatic && batch_.load());
    DatabaseUnit unit(*connection_, rule, single_write, needs_savepoint);
    try {
        body.call(body.body, unit);
        const bool commits = rule == CommitRule::always || (rule == CommitRule::automatic && !batch_.load());
        if (commits && connection_->in_transaction()) {
            unit.single_write_ = false;  // the hook's writes join the unit
            // While the batch's owner has not yet heard that its rows were
            // rolled back, the position it shares runs ahead of what is
            // stored: the stored one stays until the owner reads again.
            if (before_commit_ && !owner_loss_pending()) before_commit_(unit);
            // COMMIT with the unit's savepoint still open: should the commit
            // fail and leave the transaction open, abandon() can still take
            // this unit's writes back.
            connection_->exec_cached(kCommit);
            unit.committed();
        } else {
            unit.release();
        }
    } catch (const DatabaseError& error) {
        unit.abandon();
        note_failure(error);
        if (ends_batch) batch_.store(false);
        throw;
    } catch (...) {
        unit.abandon();
        if (ends_batch) batch_.store(false);
        throw;
    }
    if (ends_batch) batch_.store(false);
}

bool Database::hold_row(HeldRowAdder adder) {
    if (!batch_.load() || batch_owner_.load() != std::this_thread::get_id()) return false;
    if (owner_.load() == std::this_thread::get_id()) throw reentry_error();
    {
        std::unique_lock held(held_->mutex);
        for (;;) {
            held_->raise_owner_error_locked();
            if (!held_->may_hold || held_->stop) break;
            if (!held_->handed && held_->filling.size() >= HeldRows::kHandOff) {
                std::swap(held_->filling, held_->in_flight);
                held_->handed = true;
                held_->writer_due = true;
                if (!held_->writer.valid()) {
                    held_->writer = start_thread(
                        "db-held-rows", [this] { run_held_rows_writer(); }, true);
                }
                held_->changed.notify_all();
            }
            if (held_->filling.size() < HeldRows::kCapacity) {
                adder.add(adder.row, held_->filling);
                return true;
            }
            // The writer is still at the rows before: wait for it.
            held_->changed.wait(held);
        }
    }
    return hold_row_checked(adder);
}

bool Database::hold_row_checked(HeldRowAdder adder) {
    std::lock_guard lock(mutex_);
    OwnerScope owner(owner_);
    if (!connection_) throw closed_error();
    raise_owner_error();
    // Only inside a transaction that holds the write lock already: the
    // schema cannot change under the held rows, no lock is waited for when
    // they are written, and no commit comes before they are. A trigger could
    // fail a row, so while any of the tables has one, every row goes in at once.
    try {
        if (!batch_.load() || !connection_->in_write_transaction()) return false;
        for (const std::string_view table : {"skill_gains", "combat_events", "enhancer_breaks",
                                             "tier_increases", "loot_groups", "loot_items"}) {
            if (connection_->table_has_triggers(table)) return false;
        }
    } catch (const DatabaseError& error) {
        note_failure(error);
        throw;
    }
    bool pending = false;
    {
        std::lock_guard held(held_->mutex);
        // Rows a failed write left behind go first, or the new ones would
        // wait behind them for a writer that is not coming.
        pending = held_->handed || held_->filling.size() >= HeldRows::kCapacity;
    }
    if (pending) write_held_rows();
    std::lock_guard held(held_->mutex);
    held_->may_hold = true;
    adder.add(adder.row, held_->filling);
    return true;
}

void Database::write_held_rows() {
    bool handed = false;
    {
        std::lock_guard held(held_->mutex);
        // Whatever this operation does (it may commit), the next row is
        // checked again before it may wait.
        held_->may_hold = false;
        handed = held_->handed;
        if (!handed && held_->filling.empty()) return;
    }
    // Nobody else touches the held rows now: the writer writes only while it
    // holds the database's lock, and the owner adds only while `may_hold` is
    // set or while it holds that lock.
    try {
        if (handed) {
            held_->in_flight.write(*connection_);
            held_->in_flight_written();
        }
        held_->filling.write(*connection_);
    } catch (const DatabaseError& error) {
        note_failure(error);
        // The owner's rows stay held; the owner learns that they could not be written.
        if (!error.rolled_back() && batch_.load() && batch_owner_.load() != std::this_thread::get_id()) {
            held_->keep_for_owner(error);
        }
        throw;
    }
}

void Database::run_held_rows_writer() {
    for (;;) {
        {
            std::unique_lock held(held_->mutex);
            held_->changed.wait(held, [this] { return held_->stop || held_->writer_due; });
            if (held_->stop) return;
            held_->writer_due = false;
        }
        std::lock_guard lock(mutex_);
        {
            std::lock_guard held(held_->mutex);
            if (!held_->handed || !connection_) continue;  // written by an operation meanwhile
        }
        try {
            if (!connection_->in_write_transaction()) {
                throw DatabaseError(SQLITE_ABORT, SQLITE_ABORT, "held rows outlived their transaction", true);
            }
            held_->in_flight.write(*connection_);
            held_->in_flight_written();
        } catch (const DatabaseError& error) {
            note_failure(error);
            // The rows not written stay handed: the next operation writes them first.
            if (!error.rolled_back()) held_->keep_for_owner(error);
        } catch (const std::exception& error) {
            // Out of memory, most likely: the rows stay handed, as above.
            held_->keep_for_owner(
                DatabaseError(SQLITE_ERROR, std::string("writing the held rows failed: ") + error.what()));
        }
    }
}

void Database::note_failure(const DatabaseError& error) {
    if (!error.rolled_back()) return;
    // The rows held are of lines read after the last commit, which the owner
    // reads again once it knows.
    held_->drop();
    if (batch_.load() && batch_owner_.load() != std::this_thread::get_id()) {
        held_->keep_for_owner(
            DatabaseError(error.code(), error.extended_code(),
                          std::string("the batch's transaction was rolled back: ") + error.what(), true));
    }
}

void Database::drop_held_rows() {
    held_->drop();
    std::lock_guard held(held_->mutex);
    held_->owner_error.reset();
}

bool Database::owner_loss_pending() {
    std::lock_guard held(held_->mutex);
    return held_->owner_error && held_->owner_error->rolled_back();
}

void Database::raise_owner_error() {
    if (batch_owner_.load() != std::this_thread::get_id()) return;
    std::lock_guard held(held_->mutex);
    held_->raise_owner_error_locked();
}

void Database::stop_held_rows_writer() {
    ThreadHandle writer;
    {
        std::lock_guard held(held_->mutex);
        held_->stop = true;
        held_->changed.notify_all();
        writer = std::move(held_->writer);
    }
    if (writer.valid()) writer.join();
}

}  // namespace vardant
