/*
 * Keeps the favourites in memory and carries each change to the local file, to listeners and to
 * the account. The changing methods edit data_ and then call after_change(), which saves, signals
 * and queues a snapshot for upload. Worker threads work on snapshots and fetched preferences, and
 * hand their results back through post_to, so data_ and the flags stay with the GUI thread.
 * change_count_ ties an upload's answer to the state it carried, and apply_merge() uses the
 * resulting flag to choose between the local data and the account's copy.
 */
#include "client/exchange/favourites_store.h"

#include <QPointer>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

#include "client/api/vardant_client.h"
#include "client/core/failure_text.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/file_system.h"
#include "client/platform/process.h"

namespace vardant::exchange {

namespace {

constexpr const char* kPreference = "exchange.favourites";

log::Logger& favourites_log() { return log::get_logger("FavouritesStore"); }

// An error in making the folder is ignored here because save_local_file tries again and logs what
// goes wrong.
std::filesystem::path default_path() {
    const std::filesystem::path folder = std::filesystem::path(platform::home_dir()) / ".vardant";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / "exchange_favourites.json";
}

bool erase_id(std::vector<int64_t>& ids, int64_t item_id) {
    const auto size = ids.size();
    std::erase(ids, item_id);
    return ids.size() != size;
}

bool holds(const std::vector<int64_t>& ids, int64_t item_id) {
    return std::find(ids.begin(), ids.end(), item_id) != ids.end();
}

// The pointer is tested when the posted function runs, not when it is posted, so an answer that
// arrives after the store is gone is dropped.
template <class Fn>
void post_to(QPointer<FavouritesStore> store, Fn fn) {
    post_to_gui([store, fn = std::move(fn)]() mutable {
        if (store) fn(*store);
    });
}

}  // namespace

// Snapshots waiting for the one upload thread, oldest first.
struct FavouritesStore::SyncQueue {
    struct Upload {
        Json snapshot;
        // The value of change_count_ when the snapshot was taken.
        uint64_t change = 0;
        QPointer<FavouritesStore> store;
    };
    // Guards uploads and running, which the GUI thread and the upload thread share.
    std::mutex mutex;
    std::deque<Upload> uploads;
    bool running = false;
};

// The hand-off is prepared before any worker thread can be started. Reading the file emits no
// changed(), so a listener has to query the store for the initial state.
FavouritesStore::FavouritesStore(std::shared_ptr<api::VardantClient> vardant_client,
                                 std::filesystem::path local_path)
    : client_(std::move(vardant_client)),
      path_(local_path.empty() ? default_path() : std::move(local_path)),
      sync_(std::make_shared<SyncQueue>()) {
    prepare_gui_handoff();
    read_local_file();
}

FavouritesStore::~FavouritesStore() = default;

// A missing file is normal and passes silently. One that can't be read or parsed gives empty
// favourites and a warning.
void FavouritesStore::read_local_file() {
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) return;
    try {
        const Json value = Json::parse(platform::read_file_bytes(path_));
        data_ = favourites_from_json(value);
    } catch (...) {
        data_ = {};
        favourites_log().warning("Failed to load local favourites: {}", current_failure_text());
    }
}

void FavouritesStore::save_local_file() {
    try {
        std::filesystem::create_directories(path_.parent_path());
        platform::write_file_atomically(path_, write_json(favourites_to_json(data_), JsonStyle::spaced()));
    } catch (...) {
        favourites_log().warning("Failed to save local favourites: {}", current_failure_text());
    }
}

// The count must go up before upload(), which stamps the snapshot with it. A failed save is only
// logged, so listeners and the account still get the change.
void FavouritesStore::after_change() {
    ++change_count_;
    if (merged_) changed_since_upload_ = true;
    save_local_file();
    emit changed();
    upload();
}

void FavouritesStore::upload() {
    if (!client_ || !client_->is_authenticated()) return;
    {
        std::lock_guard lock(sync_->mutex);
        // The snapshot holds all the favourites, not just the change, so a later upload makes up
        // for an earlier one that failed.
        sync_->uploads.push_back({favourites_to_json(data_), change_count_, QPointer<FavouritesStore>(this)});
        if (!sync_->running) {
            sync_->running = true;
            // The thread shares ownership of the queue and the client, so it can finish its
            // uploads after the store is destroyed.
            start_thread(
                "favourites-sync",
                [sync = sync_, client = client_] {
                    std::unique_lock lock(sync->mutex);
                    while (!sync->uploads.empty()) {
                        SyncQueue::Upload next = std::move(sync->uploads.front());
                        sync->uploads.pop_front();
                        // The request runs unlocked; otherwise upload() would block the GUI thread
                        // for as long as the network takes.
                        lock.unlock();
                        bool done = false;
                        try {
                            done = client->save_preference(kPreference, next.snapshot);
                            if (!done)
                                favourites_log().debug("Failed to sync favourites to server: {}",
                                                       "not saved");
                        } catch (...) {
                            favourites_log().debug("Failed to sync favourites to server: {}",
                                                   current_failure_text());
                        }
                        post_to(next.store, [change = next.change, done](FavouritesStore& store) {
                            store.upload_answered(change, done);
                        });
                        // Locked again before the loop tests the queue. The lock is then held
                        // until running is cleared, so a new snapshot is either seen by this
                        // thread or finds running false and starts another.
                        lock.lock();
                    }
                    // The next upload starts a new thread.
                    sync->running = false;
                },
                /*daemon*/ true);
        }
    }
}

// Only an answer for the latest change clears the flag. If change 7 is confirmed when the count is
// already 8, the flag stays set until 8 is confirmed.
void FavouritesStore::upload_answered(uint64_t change, bool done) {
    if (done && change == change_count_) changed_since_upload_ = false;
}

void FavouritesStore::load_from_server() {
    if (!client_ || !client_->is_authenticated()) {
        loaded_ = true;
        return;
    }
    QPointer<FavouritesStore> self(this);
    start_thread(
        "favourites-load",
        [client = client_, self] {
            std::optional<Json> preferences;
            std::optional<std::string> failure;
            try {
                preferences = client->get_preferences();
            } catch (...) {
                failure = current_failure_text();
            }
            // A failed fetch sets loaded_ but not merged_, so the local data stays in use and the
            // first merge is still to come.
            post_to(self, [preferences = std::move(preferences), failure](FavouritesStore& store) {
                if (failure) {
                    favourites_log().warning("Failed to load favourites from server: {}", *failure);
                    store.loaded_ = true;
                    return;
                }
                store.apply_merge(preferences);
            });
        },
        /*daemon*/ true);
}

// Chooses one side whole; the two lists are never combined. Unconfirmed local changes win first,
// then an account copy that is a non-empty object. If the account has neither, local favourites
// are uploaded to fill it.
void FavouritesStore::apply_merge(const std::optional<Json>& preferences) {
    loaded_ = true;
    if (!preferences) return;
    merged_ = true;
    if (changed_since_upload_) {
        favourites_log().debug("Favourites changed locally; keeping them over the account copy");
        upload();
        return;
    }
    Json account;
    if (preferences->is_object()) {
        const auto found = preferences->find(kPreference);
        if (found != preferences->end()) account = *found;
    }
    // An object with empty lists, {"folders": [], "items": []}, still has two keys and so counts
    // as a copy: it clears the local favourites.
    if (account.is_object() && !account.empty()) {
        data_ = favourites_from_json(account);
        save_local_file();
        emit changed();
        return;
    }
    if (!data_.empty()) upload();
}

// --- Changes ----------------------------------------------------------------------

Folder* FavouritesStore::find_folder(const std::string& folder_id) {
    for (Folder& folder : data_.folders) {
        if (folder.id == folder_id) return &folder;
    }
    return nullptr;
}

void FavouritesStore::remove_everywhere(int64_t item_id) {
    erase_id(data_.items, item_id);
    for (Folder& folder : data_.folders) erase_id(folder.items, item_id);
}

void FavouritesStore::add_favourite(int64_t item_id, const std::optional<std::string>& folder_id) {
    if (is_favourite(item_id)) return;
    Folder* folder = folder_id ? find_folder(*folder_id) : nullptr;
    (folder ? folder->items : data_.items).push_back(item_id);
    after_change();
}

void FavouritesStore::remove_favourite(int64_t item_id) {
    remove_everywhere(item_id);
    after_change();
}

// Turning off removes the item from the root list and from each folder; turning on puts it in the
// root list, not back in its former folder.
bool FavouritesStore::toggle_favourite(int64_t item_id) {
    if (is_favourite(item_id)) {
        remove_favourite(item_id);
        return false;
    }
    add_favourite(item_id);
    return true;
}

std::string FavouritesStore::create_folder(const std::string& name) {
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    // The new order is the folder count before adding: with folders at 0, 1 and 2 it is 3.
    data_.folders.push_back(Folder{id, name, {}, static_cast<int64_t>(data_.folders.size())});
    after_change();
    return id;
}

void FavouritesStore::rename_folder(const std::string& folder_id, const std::string& name) {
    Folder* folder = find_folder(folder_id);
    if (!folder) return;
    folder->name = name;
    after_change();
}

void FavouritesStore::delete_folder(const std::string& folder_id, bool keep_items) {
    const auto found = std::find_if(data_.folders.begin(), data_.folders.end(),
                                    [&](const Folder& folder) { return folder.id == folder_id; });
    if (found == data_.folders.end()) return;
    // The ids are copied out before the erase, which ends the folder's list. Without keep_items,
    // those found in no other list stop being favourites.
    if (keep_items) {
        for (const int64_t id : found->items) {
            if (!holds(data_.items, id)) data_.items.push_back(id);
        }
    }
    data_.folders.erase(found);
    after_change();
}

// Removing the item everywhere first leaves it in exactly one list, at its end. An item that was
// no favourite becomes one.
void FavouritesStore::move_to_folder(int64_t item_id, const std::optional<std::string>& folder_id) {
    remove_everywhere(item_id);
    Folder* folder = folder_id && !folder_id->empty() ? find_folder(*folder_id) : nullptr;
    (folder ? folder->items : data_.items).push_back(item_id);
    after_change();
}

// Takes folders out of rest in the order asked for, then appends those not named in their former
// list order. With folders a, b, c and the ids c, a, the result is c at 0, a at 1 and b at 2.
void FavouritesStore::reorder_folders(const std::vector<std::string>& ordered_ids) {
    std::vector<Folder> placed;
    std::vector<Folder> rest = std::move(data_.folders);
    for (size_t position = 0; position < ordered_ids.size(); ++position) {
        const auto found = std::find_if(rest.begin(), rest.end(), [&](const Folder& folder) {
            return folder.id == ordered_ids[position];
        });
        // A repeated id ends here as well, since its folder has already left rest.
        if (found == rest.end()) continue;
        found->order = static_cast<int64_t>(position);
        placed.push_back(std::move(*found));
        rest.erase(found);
    }
    for (Folder& folder : rest) {
        folder.order = static_cast<int64_t>(placed.size());
        placed.push_back(std::move(folder));
    }
    data_.folders = std::move(placed);
    after_change();
}

// --- Queries ----------------------------------------------------------------------

bool FavouritesStore::is_favourite(int64_t item_id) const {
    if (holds(data_.items, item_id)) return true;
    return std::any_of(data_.folders.begin(), data_.folders.end(),
                       [&](const Folder& folder) { return holds(folder.items, item_id); });
}

// Sorts a copy, so the stored list keeps its own order.
std::vector<Folder> FavouritesStore::get_folders() const {
    std::vector<Folder> folders = data_.folders;
    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        return a.order.value_or(0) < b.order.value_or(0);
    });
    return folders;
}

std::vector<int64_t> FavouritesStore::get_folder_item_ids(const std::string& folder_id) const {
    for (const Folder& folder : data_.folders) {
        if (folder.id == folder_id) return folder.items;
    }
    return {};
}

// The set drops repeats and sorts by id: 9 and 5 in the root list with 9 and 2 in a folder give 2,
// 5, 9.
std::set<int64_t> FavouritesStore::get_all_item_ids() const {
    std::set<int64_t> ids(data_.items.begin(), data_.items.end());
    for (const Folder& folder : data_.folders) ids.insert(folder.items.begin(), folder.items.end());
    return ids;
}

}  // namespace vardant::exchange
