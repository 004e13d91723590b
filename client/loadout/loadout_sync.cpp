/*
 * Keeps the list of loadouts in step with the cache file and the account. Each entry pairs a
 * record with a local key that stays the same when the account assigns a new Id, so callers and
 * pushes refer to entries by key. Ids made locally stay in a pending set, stored in a file of its
 * own, until the account has created the record. A save goes through save(), the caller's request
 * and finish_push(), while account lists come in through apply_account_list() or merge(); both
 * rebuild the entries with relist(). load() must run before the first of these, so that pending
 * records are recognised.
 */
#include "client/loadout/loadout_sync.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <system_error>

#include "client/core/logger.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/loadout_store.h"
#include "client/platform/file_system.h"

namespace vardant::loadout {
namespace {

log::Logger& loadout_log() { return log::get_logger("Loadout"); }

// Reads the account's raw form and looks for "id" before "Id", the same order unwrapping uses, so
// the change times end up under the Id the client record gets.
Json account_id(const Json& record) {
    if (!record.is_object()) return nullptr;
    if (const auto it = record.find("id"); it != record.end()) return *it;
    if (const auto it = record.find("Id"); it != record.end()) return *it;
    return nullptr;
}

// The time is kept as text and only compared for equality, so its format does not matter; a number
// is turned into its JSON text.
std::optional<std::string> change_time_text(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("last_update");
    if (it == record.end() || it->is_null()) return std::nullopt;
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::filesystem::path unreadable_path(const std::filesystem::path& cache) {
    std::filesystem::path kept = cache;
    // Appends to the file name itself, giving "loadouts.json.unreadable" in the same folder;
    // operator/= would make a path below the file.
    kept += ".unreadable";
    return kept;
}

}  // namespace

std::optional<std::string> record_id_text(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find("Id");
    if (it == record.end()) return std::nullopt;
    return loadout_id_text(*it);
}

std::map<std::string, std::string> account_change_times(const Json& account_records) {
    std::map<std::string, std::string> times;
    if (!account_records.is_array()) return times;
    for (const Json& record : account_records) {
        const auto id = loadout_id_text(account_id(record));
        const auto time = change_time_text(record);
        // A record lacking an id or a time is left out. Should an id occur twice, the later
        // record's time stands.
        if (id && time) times[*id] = *time;
    }
    return times;
}

LoadoutSync::LoadoutSync(std::filesystem::path cache_dir) : cache_dir_(std::move(cache_dir)) {}

std::filesystem::path LoadoutSync::cache_path() const { return cache_dir_ / "loadouts.json"; }
std::filesystem::path LoadoutSync::pending_path() const { return cache_dir_ / "loadouts_pending.json"; }

std::vector<LoadoutEntry> LoadoutSync::from_records(std::vector<Json> records) {
    std::vector<LoadoutEntry> entries;
    entries.reserve(records.size());
    // Every record gets a new key, even one that was listed before, so keys held from before a
    // reload no longer find anything.
    for (Json& record : records) entries.push_back({next_key_++, std::move(record)});
    return entries;
}

void LoadoutSync::load() {
    // Without the pending ids a merge would take local-only records for ones deleted on the
    // account and drop them.
    read_pending();
    reload_from_cache();
}

// True only when the entries were replaced; a missing, unusable or empty cache leaves the present
// entries alone.
bool LoadoutSync::reload_from_cache() {
    LoadoutCacheRead read = read_loadout_cache(cache_path());
    if (!read.error.empty()) {
        // Its local-only records would be lost by the next write: the file is
        // moved aside first.
        keep_unreadable_ = true;
        loadout_log().error("Cache read failed: {} (the file is kept as {})", read.error,
                            unreadable_path(cache_path()).string());
        return false;
    }
    if (read.records.empty()) return false;
    entries_ = from_records(std::move(read.records));
    return true;
}

bool LoadoutSync::write_cache() {
    try {
        // The move comes before the write. If it throws, the flag stays set and nothing is
        // written, so the unreadable file is not overwritten and the next write tries the move
        // again.
        if (keep_unreadable_) {
            std::error_code ignored;
            if (std::filesystem::exists(cache_path(), ignored))
                platform::rename_over(cache_path(), unreadable_path(cache_path()));
            keep_unreadable_ = false;
        }
        std::vector<Json> records;
        records.reserve(entries_.size());
        // Only the records are stored; keys last no longer than this object.
        for (const LoadoutEntry& entry : entries_) records.push_back(entry.record);
        write_loadout_cache(cache_path(), records);
        return true;
    } catch (const std::exception& failure) {
        loadout_log().error("Cache write failed: {}", failure.what());
        return false;
    }
}

void LoadoutSync::read_pending() {
    pending_.clear();
    std::error_code error;
    if (!std::filesystem::exists(pending_path(), error)) return;
    try {
        const Json ids = Json::parse(platform::read_file_bytes(pending_path()));
        if (!ids.is_array()) return;
        for (const Json& id : ids)
            if (const auto text = loadout_id_text(id)) pending_.insert(*text);
    } catch (const std::exception& failure) {
        loadout_log().error("Pending list read failed: {}", failure.what());
    }
}

void LoadoutSync::write_pending() {
    try {
        std::error_code ignored;
        // An empty set is stored as no file at all, which read_pending() takes for an empty list.
        if (pending_.empty()) {
            std::filesystem::remove(pending_path(), ignored);
            return;
        }
        Json ids = Json::array();
        for (const std::string& id : pending_) ids.push_back(id);
        // A failure here is not reported on its own: the write that follows then fails and is
        // logged.
        std::filesystem::create_directories(cache_dir_, ignored);
        platform::write_file_atomically(pending_path(), write_json(ids, JsonStyle::indented(2)));
    } catch (const std::exception& failure) {
        loadout_log().error("Pending list write failed: {}", failure.what());
    }
}

// The index holds only until entries_ next changes, which is why callers keep the key instead.
std::optional<std::size_t> LoadoutSync::index_of(std::uint64_t key) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == key) return i;
    return std::nullopt;
}

// The pointer leads into entries_, so adding, removing or relisting entries can leave it dangling.
Json* LoadoutSync::record(std::uint64_t key) {
    const auto index = index_of(key);
    return index ? &entries_[*index].record : nullptr;
}

const Json* LoadoutSync::record(std::uint64_t key) const {
    const auto index = index_of(key);
    return index ? &entries_[*index].record : nullptr;
}

bool LoadoutSync::is_pending(const Json& record) const {
    const auto id = record_id_text(record);
    return id && pending_.contains(*id);
}

// Does not write the cache; the new entry reaches the file with the next write_cache().
std::uint64_t LoadoutSync::add(Json record, bool pending) {
    if (pending) {
        // insert() reports whether the id is new, so the pending file is written only when the set
        // changed. A record without an Id needs no mark, because relist() keeps such entries
        // anyway.
        if (const auto id = record_id_text(record); id && pending_.insert(*id).second) write_pending();
    }
    const std::uint64_t key = next_key_++;
    entries_.push_back({key, std::move(record)});
    return key;
}

void LoadoutSync::remove(std::uint64_t key) {
    const auto index = index_of(key);
    if (!index) return;
    // The id has to be read before the erase, which destroys the record.
    const auto id = record_id_text(entries_[*index].record);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(*index));
    if (id && pending_.contains(*id)) {
        // Two entries can carry the same Id. The mark then has to stay for the other one, or the
        // next refresh would drop it.
        const bool still_listed =
            std::any_of(entries_.begin(), entries_.end(),
                        [&](const LoadoutEntry& entry) { return record_id_text(entry.record) == id; });
        if (!still_listed) {
            pending_.erase(*id);
            write_pending();
        }
    }
}

std::optional<LoadoutPush> LoadoutSync::save(std::uint64_t key, const Json& built, bool signed_in) {
    Json* target = record(key);
    if (target == nullptr) return std::nullopt;
    if (!target->is_object()) *target = Json::object();
    const auto id = target->find("Id");
    // A copy, because the loop below may overwrite the Id and invalidate the iterator.
    const Json kept_id = id != target->end() ? *id : Json(nullptr);
    if (built.is_object())
        for (const auto& [name, value] : built.items()) (*target)[name] = value;
    // The entry's own Id wins over one in `built`. If the entry had none but `built` brought one,
    // it is set back to null.
    if (target->contains("Id") || !kept_id.is_null()) (*target)["Id"] = kept_id;
    // Comes before the sign-in check, so a save made while signed out is kept locally.
    write_cache();
    if (!signed_in) return std::nullopt;
    if (creating_.contains(key)) {
        // A second POST now would make a second account record.
        follow_up_.insert(key);
        return std::nullopt;
    }
    return start_push(key, *target);
}

// `target` must be an object, since value() throws on other kinds. The body is a snapshot, so
// later edits to the record do not alter a request already handed out.
LoadoutPush LoadoutSync::start_push(std::uint64_t key, const Json& target) {
    LoadoutPush push;
    push.key = key;
    push.id = target.value("Id", Json(nullptr));
    const auto id = loadout_id_text(push.id);
    // No Id or a pending one means the account does not know the record yet. With "a" pending, Id
    // "a" gives a create, while Id "42" gives an update.
    push.create = !id || pending_.contains(*id);
    push.body = wrap_loadout_for_account(target);
    in_flight_.insert(key);
    if (push.create) creating_.insert(key);
    return push;
}

LoadoutPushDone LoadoutSync::finish_push(const LoadoutPush& push, const std::optional<Json>& answer,
                                         bool signed_in) {
    LoadoutPushDone done;
    // Erasing through the iterator takes out a single element; erasing by key would take out all
    // equal ones at once.
    if (const auto it = in_flight_.find(push.key); it != in_flight_.end()) in_flight_.erase(it);
    if (!push.create) {
        // Remembering the time of this client's own save keeps the next merge from treating it as
        // a change made elsewhere.
        if (answer) remember_change_time(push.id, *answer);
        return done;
    }
    creating_.erase(push.key);
    Json* target = record(push.key);
    // The entry was removed while its create was under way, so the account now holds a record no
    // entry stands for. Its Id goes back to the caller as the orphan.
    if (answer && target == nullptr) {
        const Json unwrapped = unwrap_server_record(*answer);
        const Json made = unwrapped.is_object() ? unwrapped.value("Id", Json(nullptr)) : Json(nullptr);
        if (loadout_id_text(made)) done.orphan = made;
    }
    if (answer && target != nullptr) {
        const Json unwrapped = unwrap_server_record(*answer);
        const Json new_id = unwrapped.is_object() ? unwrapped.value("Id", Json(nullptr)) : Json(nullptr);
        // Without a usable Id in the answer the record keeps its old one and its pending mark, so
        // the next push is a create again.
        if (const auto new_text = loadout_id_text(new_id)) {
            // Copied before it is overwritten: the pending mark is filed under the old Id, and the
            // caller gets both, for instance "a" and 42, to update its own references.
            const Json old_id = target->value("Id", Json(nullptr));
            (*target)["Id"] = new_id;
            if (const auto old_text = loadout_id_text(old_id); old_text && pending_.erase(*old_text) > 0)
                write_pending();
            if (const auto time = change_time_text(*answer)) change_times_[*new_text] = *time;
            // Written now: the record has left the pending set, and a record
            // with an unknown Id outside it would be dropped by a refresh.
            write_cache();
            done.id_changed = std::make_pair(old_id, new_id);
        }
    }
    // The erase stands first so that the mark is cleared even when the entry is gone or the user
    // has signed out. After a successful create the Id is no longer pending, so the follow-up is
    // an update; after a failed one it is another create.
    if (follow_up_.erase(push.key) > 0 && target != nullptr && signed_in) {
        done.follow_up = start_push(push.key, *target);
    }
    return done;
}

void LoadoutSync::remember_change_time(const Json& id, const Json& answer) {
    const auto text = loadout_id_text(id);
    const auto time = change_time_text(answer);
    if (text && time) change_times_[*text] = *time;
}

std::optional<std::uint64_t> LoadoutSync::key_for_id(const std::string& id) const {
    for (const LoadoutEntry& entry : entries_) {
        // A pending Id was made locally, so it must not claim an account record that happens to
        // have the same text.
        if (is_pending(entry.record)) continue;
        if (record_id_text(entry.record) == id) return entry.key;
    }
    return std::nullopt;
}

// Builds the new list in the account's order, with local-only entries after it. An entry that has
// an Id, is not pending and is missing from `remote` is dropped, as deleted on the account.
// keep_current_id may be set only while current_ names a listed entry, because both are
// dereferenced without a check.
std::vector<LoadoutEntry> LoadoutSync::relist(const Json& remote, bool keep_without_id,
                                              const std::optional<std::string>& keep_current_id) {
    std::vector<LoadoutEntry> next;
    std::set<std::uint64_t> used;
    for (const Json& remote_record : remote) {
        const auto id = record_id_text(remote_record);
        // Nothing can match a record without an Id to an entry, so apply_account_list() takes it
        // in under a new key and merge() leaves it out.
        if (!id && !keep_without_id) continue;
        if (id && id == keep_current_id && !used.contains(*current_)) {
            // Puts the local version of the current record in the place of the account's.
            next.push_back(entries_[*index_of(*current_)]);
            used.insert(*current_);
            continue;
        }
        auto key = id ? key_for_id(*id) : std::nullopt;
        // A known record keeps its key, so references to it survive the refresh. If an Id is
        // listed twice, the second record gets a new key, since keys must be unique.
        if (!key || used.contains(*key)) key = next_key_++;
        used.insert(*key);
        next.push_back({*key, remote_record});
    }
    for (const LoadoutEntry& entry : entries_)
        if (!record_id_text(entry.record) || is_pending(entry.record)) next.push_back(entry);
    return next;
}

void LoadoutSync::apply_account_list(const Json& account_records) {
    if (!account_records.is_array()) return;
    for (const auto& [id, time] : account_change_times(account_records)) change_times_[id] = time;
    // Passing no current Id lets the account's version win for every record it lists, including
    // the one being edited.
    entries_ = relist(unwrap_server_record(account_records), true, std::nullopt);
    write_cache();
}

LoadoutMergeOutcome LoadoutSync::merge(const Json& account_records,
                                       const std::function<LoadoutConflictChoice()>& ask) {
    LoadoutMergeOutcome outcome;
    if (!account_records.is_array()) return outcome;
    // Taken from the raw list, because unwrapping lifts out `data` and leaves the outer
    // last_update behind.
    const auto remote_times = account_change_times(account_records);
    const Json remote = unwrap_server_record(account_records);

    const Json* current_record = current_ ? record(*current_) : nullptr;
    std::optional<std::string> current_id;
    // A pending or missing current record leaves current_id empty: the account has no version of
    // it that could conflict.
    if (current_record != nullptr && !is_pending(*current_record))
        current_id = record_id_text(*current_record);

    LoadoutConflictChoice choice = LoadoutConflictChoice::keep_local;
    // During a save the account's time may already come from this client's own request, whose
    // answer has not been recorded yet, so no question is asked.
    if (current_id && !save_in_flight()) {
        const bool listed = std::any_of(remote.begin(), remote.end(),
                                        [&](const Json& r) { return record_id_text(r) == current_id; });
        const auto remote_time = remote_times.find(*current_id);
        const auto seen_time = change_times_.find(*current_id);
        // Asks only when both times are known and their texts differ. A record whose time was
        // never seen raises no question, and its local version stays.
        if (listed && remote_time != remote_times.end() && seen_time != change_times_.end() &&
            remote_time->second != seen_time->second) {
            outcome.asked = true;
            choice = ask();
        }
    }
    outcome.use_server = choice == LoadoutConflictChoice::use_server;

    for (const auto& [id, time] : remote_times) {
        // A closed box made no choice: the next poll asks again.
        if (outcome.asked && choice == LoadoutConflictChoice::closed && id == current_id) continue;
        // After a choice to keep the local version the new time counts as seen, so the same change
        // is not asked about again.
        change_times_[id] = time;
    }

    // Both keep_local and closed hold on to the local version of the current record. With
    // use_server its content is replaced but its key stays.
    entries_ = relist(remote, false, outcome.use_server ? std::nullopt : current_id);
    write_cache();

    if (current_ && !index_of(*current_)) outcome.current_gone = true;
    // With the current entry gone there is no server version to show for it, so the two flags are
    // not reported together.
    if (outcome.current_gone) outcome.use_server = false;
    return outcome;
}

// An empty id counts as none on either side, so two empty ids do not make a star.
bool LoadoutSync::is_starred(const Json& record, const std::optional<std::string>& active_id) {
    if (!active_id || active_id->empty()) return false;
    const auto id = record_id_text(record);
    return id && !id->empty() && *id == *active_id;
}

const Json* LoadoutSync::active_record(const std::optional<std::string>& active_id) const {
    // active_id has a value here, so entries without an Id cannot match. If none matches, the
    // current record is the fallback, and null if there is none either.
    if (active_id)
        for (const LoadoutEntry& entry : entries_)
            if (record_id_text(entry.record) == active_id) return &entry.record;
    return current_ ? record(*current_) : nullptr;
}

}  // namespace vardant::loadout
