#pragma once
// The loadout page's list and its agreement with the account: the records in
// list order, the cache "loadouts.json", the records made here that the
// account does not know yet ("loadouts_pending.json"), the account change
// times this program saw or caused, and the pushes in flight. No Qt and no
// threads: the page runs the account calls on workers and hands each answer
// back here on its own thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::loadout {

// A record with a key that outlives rebuilds of the list, so an answer that
// arrives later finds the record it was about, wherever it is now.
struct LoadoutEntry {
    std::uint64_t key = 0;
    Json record;
};

// One create (POST, the wrapped record) or update (PUT to `id`) to send.
struct LoadoutPush {
    std::uint64_t key = 0;
    bool create = false;
    Json id;
    Json body;
};

// What the page does after a push answered.
struct LoadoutPushDone {
    // The record took the account's Id: {old Id, new Id}. The page moves
    // active_loadout_id along when it held the old one.
    std::optional<std::pair<Json, Json>> id_changed;
    // A save made while the creation was in flight: send it now.
    std::optional<LoadoutPush> follow_up;
    // The record was deleted here while its creation was in flight: the Id of
    // the account record the creation made, to delete there too.
    std::optional<Json> orphan;
};

enum class LoadoutConflictChoice { keep_local, use_server, closed };

struct LoadoutMergeOutcome {
    // The question was put to the user.
    bool asked = false;
    // The current entry now holds the server's record: show it.
    bool use_server = false;
    // The current record is no longer listed.
    bool current_gone = false;
};

// The text form of a record's Id; nothing when it has none.
std::optional<std::string> record_id_text(const Json& record);

// {id text: last_update} of every account record with an id (`id` or `Id`)
// and a last_update.
std::map<std::string, std::string> account_change_times(const Json& account_records);

class LoadoutSync {
public:
    explicit LoadoutSync(std::filesystem::path cache_dir);

    std::filesystem::path cache_path() const;
    std::filesystem::path pending_path() const;

    // Reads the cache and the pending set (start-up). An unreadable cache
    // gives an empty list and is kept aside at the next write.
    void load();
    // The signed-out refresh: when the cache holds records the list becomes
    // them. Returns whether it did.
    bool reload_from_cache();
    // Writes the list; logs and answers false on failure (the list stays).
    bool write_cache();

    const std::vector<LoadoutEntry>& entries() const { return entries_; }
    std::optional<std::size_t> index_of(std::uint64_t key) const;
    Json* record(std::uint64_t key);
    const Json* record(std::uint64_t key) const;
    bool is_pending(const Json& record) const;
    const std::set<std::string>& pending_ids() const { return pending_; }

    std::optional<std::uint64_t> current() const { return current_; }
    void set_current(std::optional<std::uint64_t> key) { current_ = key; }

    // Appends a record; a clone or import joins the pending set when it has
    // an Id, so its first save while signed in creates it on the account.
    std::uint64_t add(Json record, bool pending = false);
    void remove(std::uint64_t key);

    // Writes the built keys into the record (its Id stays, keys the editor
    // does not build stay), writes the cache and, signed in, answers the push
    // to send: a POST for a record without Id or a pending one, else a PUT.
    // While that record's creation is in flight nothing is sent; the save
    // follows the creation's answer.
    std::optional<LoadoutPush> save(std::uint64_t key, const Json& built, bool signed_in);
    // The answer to a push (nothing when the call failed).
    LoadoutPushDone finish_push(const LoadoutPush& push, const std::optional<Json>& answer, bool signed_in);
    bool save_in_flight() const { return !in_flight_.empty(); }
    // An account answer for the record `id` (a share toggle): its last_update
    // is this program's own change, so the next poll asks nothing.
    void remember_change_time(const Json& id, const Json& answer);

    // A refresh's account list: the unwrapped account records in its order,
    // then the records without Id and the pending ones in their old order.
    // Writes the cache.
    void apply_account_list(const Json& account_records);

    // A poll's account list, merged: a changed current record asks
    // `ask` (unless a save is in flight); the current record stays as it is
    // unless the server version is chosen. Writes the cache.
    LoadoutMergeOutcome merge(const Json& account_records, const std::function<LoadoutConflictChoice()>& ask);

    // The first record whose Id is `active_id`; else the current one.
    const Json* active_record(const std::optional<std::string>& active_id) const;
    static bool is_starred(const Json& record, const std::optional<std::string>& active_id);

    const std::map<std::string, std::string>& change_times() const { return change_times_; }

private:
    std::vector<LoadoutEntry> from_records(std::vector<Json> records);
    // The remote records (keys kept for the Ids already listed; the current
    // entry itself for `keep_current_id`), then the local-only records.
    std::vector<LoadoutEntry> relist(const Json& remote, bool keep_without_id,
                                     const std::optional<std::string>& keep_current_id);
    LoadoutPush start_push(std::uint64_t key, const Json& target);
    void write_pending();
    void read_pending();
    std::optional<std::uint64_t> key_for_id(const std::string& id) const;

    std::filesystem::path cache_dir_;
    std::vector<LoadoutEntry> entries_;
    std::optional<std::uint64_t> current_;
    std::uint64_t next_key_ = 1;
    std::set<std::string> pending_;
    std::map<std::string, std::string> change_times_;
    std::multiset<std::uint64_t> in_flight_;
    std::set<std::uint64_t> creating_;
    std::set<std::uint64_t> follow_up_;
    bool keep_unreadable_ = false;
};

}  // namespace vardant::loadout
