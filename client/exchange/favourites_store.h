#pragma once
// The user's favourite exchange items, shared by the exchange overlay and
// page. The local file is read at construction, so favourites show without
// the network; while the user is signed in every change is uploaded to the
// account preference "exchange.favourites", and load_from_server() merges
// with it (the account's copy wins, see below).
//
// Threads: the data is read and changed only on the GUI thread. The merge's
// fetch runs on "favourites-load"; uploads run one after another on the one
// daemon thread "favourites-sync", as snapshots in change order, so the
// service ends with the latest data.
//
// Changes made after this run's first completed merge that no upload has
// confirmed yet are kept over the account's copy at the next merge (and
// uploaded): otherwise a failed upload would be undone by that merge. Before
// the first merge the account's copy wins, so a file never merged with the
// account (a new machine, a change made while signed out) cannot overwrite it.
#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/exchange/favourites_data.h"

namespace vardant::api {
class VardantClient;
}  // namespace vardant::api

namespace vardant::exchange {

class FavouritesStore : public QObject {
    Q_OBJECT
public:
    // No client: never syncs. No path: ~/.vardant/exchange_favourites.json,
    // whose folder is made here.
    explicit FavouritesStore(std::shared_ptr<api::VardantClient> vardant_client = nullptr,
                             std::filesystem::path local_path = {});
    ~FavouritesStore() override;

    // Starts the merge with the account preference; returns at once.
    void load_from_server();
    // True once a merge finished, or found the user signed out.
    bool loaded() const { return loaded_; }
    const std::filesystem::path& local_path() const { return path_; }

    // Each change saves the file, emits changed() and uploads.
    // Nothing at all when the item is already a favourite; an unknown folder means the root list.
    void add_favourite(int64_t item_id, const std::optional<std::string>& folder_id = std::nullopt);
    void remove_favourite(int64_t item_id);
    // True when the item is a favourite afterwards.
    bool toggle_favourite(int64_t item_id);
    // The new folder's id.
    std::string create_folder(const std::string& name);
    void rename_folder(const std::string& folder_id, const std::string& name);
    void delete_folder(const std::string& folder_id, bool keep_items = true);
    // No folder, or one that matches none: the root list.
    void move_to_folder(int64_t item_id, const std::optional<std::string>& folder_id);
    void reorder_folders(const std::vector<std::string>& ordered_ids);

    bool is_favourite(int64_t item_id) const;
    // By order (a missing one counts as 0), equal orders in list order.
    std::vector<Folder> get_folders() const;
    std::vector<int64_t> get_folder_item_ids(const std::string& folder_id) const;
    std::vector<int64_t> get_root_item_ids() const { return data_.items; }
    std::set<int64_t> get_all_item_ids() const;
    FavouritesData get_data() const { return data_; }

signals:
    void changed();

private:
    struct SyncQueue;

    void read_local_file();
    void save_local_file();
    void after_change();
    void upload();
    void apply_merge(const std::optional<Json>& preferences);
    void upload_answered(uint64_t change, bool done);
    Folder* find_folder(const std::string& folder_id);
    // Removes the id everywhere.
    void remove_everywhere(int64_t item_id);

    std::shared_ptr<api::VardantClient> client_;
    std::filesystem::path path_;
    FavouritesData data_;
    bool loaded_ = false;
    // A merge whose fetch answered has completed in this run.
    bool merged_ = false;
    // Changed since the last confirmed upload (in memory only).
    bool changed_since_upload_ = false;
    uint64_t change_count_ = 0;
    std::shared_ptr<SyncQueue> sync_;
};

}  // namespace vardant::exchange
