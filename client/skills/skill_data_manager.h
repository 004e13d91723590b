#pragma once
// The user's skill values with the public reference data about skills,
// professions and ranks, kept in step with the account. One per Skills page,
// held as a shared pointer so that the page's workers keep it alive.
//
// Threads: every operation is safe from any thread. One lock guards the held
// values, the synced flag and the fetched lists; calls to the service run
// outside it. A lazy fetch runs once at a time (a second reader waits for it).
// Uploads run one at a time, each from taking its copy of the held values to
// the service's answer, so an older snapshot never lands after a newer one.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/skills/skill_entries.h"

namespace vardant::api {
class DataClient;
class VardantClient;
}  // namespace vardant::api
namespace vardant::ocr {
struct SkillReading;
}  // namespace vardant::ocr

namespace vardant::skills {

struct SkillChange {
    std::string name;
    double points = 0.0;

    bool operator==(const SkillChange&) const = default;
};

struct ShrunkSkill {
    std::string name;
    double old_points = 0.0;
    double new_points = 0.0;

    bool operator==(const ShrunkSkill&) const = default;
};

// What a scan changes against the held values, in first-listed order; a later
// reading of a listed name replaces its entry in place.
struct ScanDelta {
    std::vector<SkillChange> changes;
    std::vector<ShrunkSkill> shrunk;
    std::size_t total_scanned = 0;
};

class SkillDataManager {
public:
    // Makes no request. Without a VardantClient every upload is skipped and
    // reported as success.
    explicit SkillDataManager(std::shared_ptr<api::DataClient> data_client,
                              std::shared_ptr<api::VardantClient> vardant_client = nullptr);
    SkillDataManager(const SkillDataManager&) = delete;
    SkillDataManager& operator=(const SkillDataManager&) = delete;

    // A copy of the held values.
    SkillValues skill_values() const;
    bool is_synced() const;
    // Fetched on first read; never null.
    std::shared_ptr<const SkillEntries> skill_metadata();
    std::shared_ptr<const ProfessionEntries> professions();
    // What was fetched so far, empty before; never null and never a request
    // (the GUI thread's reads).
    std::shared_ptr<const SkillEntries> loaded_skill_metadata() const;
    std::shared_ptr<const ProfessionEntries> loaded_professions() const;
    // The data API's rank answer, asked once for the manager's life (an empty
    // answer kept as an empty list).
    Json skill_ranks();

    bool refresh_metadata();
    // Replaces the held values by the account's.
    bool sync_from_vardant();
    // Until synced: reads the account and lays the held values over its
    // values, so values set here survive. True when synced afterwards.
    bool load_account_merged();
    // A manual correction, uploaded with trackImport false.
    bool apply_correction(std::string_view skill_name, double new_value);
    double get_skill_value(std::string_view name) const;
    SkillValues get_all_values() const { return skill_values(); }
    // Changes nothing.
    ScanDelta sync_scan_results(const std::vector<ocr::SkillReading>& scanned_skills) const;
    // Stores every reading and uploads the whole held map as a tracked version.
    bool apply_scan_results(const std::vector<ocr::SkillReading>& scanned_skills);
    // Stores a loaded file's values and uploads the whole held map as a tracked
    // version; `stored` runs between the two, on the calling thread.
    bool apply_imported_values(const SkillValues& values, const std::function<void()>& stored = {});
    std::optional<Json> get_skill_history(
        const std::optional<std::vector<std::string>>& skill_names = std::nullopt,
        const std::optional<std::string>& from_date = std::nullopt,
        const std::optional<std::string>& to_date = std::nullopt);

    bool has_vardant_client() const { return vardant_client_ != nullptr; }

private:
    enum class MetadataPart { skills, professions };
    void ensure_fetched(MetadataPart part);
    // Reads the account's values; nothing when the answer is not {"skills": {...}}.
    std::optional<SkillValues> read_account_values();
    // load_account_merged under the upload lock, held by the caller.
    bool merge_account_values();
    // Uploads the whole held map under the upload lock; `failure` names the
    // operation in the log line of a thrown failure.
    bool upload_held_values(bool track_import, const char* failure);

    std::shared_ptr<api::DataClient> data_client_;
    std::shared_ptr<api::VardantClient> vardant_client_;

    mutable std::mutex mutex_;  // the fields below
    SkillValues skill_values_;
    bool synced_ = false;
    std::shared_ptr<const SkillEntries> skill_metadata_;
    std::shared_ptr<const ProfessionEntries> professions_;
    std::optional<Json> skill_ranks_;

    std::mutex fetch_mutex_;  // one metadata fetch at a time
    std::mutex ranks_mutex_;  // one rank fetch at a time
    std::mutex upload_mutex_;
};

}  // namespace vardant::skills
