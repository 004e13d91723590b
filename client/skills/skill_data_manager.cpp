/*
 * Holds the user's skill values and the skill metadata in memory and exchanges them with two
 * services: the data client supplies metadata and ranks, the Vardant client the account's values.
 * Changes go into the held map first and are then uploaded as one whole map, after the account's
 * values have been merged in. mutex_ guards the held data and is not kept during requests;
 * fetch_mutex_, ranks_mutex_ and upload_mutex_ are held across them to line up callers of the same
 * kind. Where both are needed, mutex_ is taken last.
 */
#include "client/skills/skill_data_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/logger.h"
#include "client/ocr/scan_records.h"

namespace vardant::skills {

namespace {

log::Logger& skill_sync_log() { return log::get_logger("SkillSync"); }

// A null pointer becomes JSON null. The shared answer is copied, so callers may change theirs.
Json answer_or_empty(const api::SharedJson& answer) { return answer ? *answer : Json(); }

}  // namespace

SkillDataManager::SkillDataManager(std::shared_ptr<api::DataClient> data_client,
                                   std::shared_ptr<api::VardantClient> vardant_client)
    : data_client_(std::move(data_client)), vardant_client_(std::move(vardant_client)) {}

SkillValues SkillDataManager::skill_values() const {
    std::lock_guard lock(mutex_);
    return skill_values_;
}

bool SkillDataManager::is_synced() const {
    std::lock_guard lock(mutex_);
    return synced_;
}

// Tested twice: a thread that waited on fetch_mutex_ while another fetched finds the data there
// and sends no second request. One refresh fills both parts. If it fails, the pointer stays null
// and the next access tries again.
void SkillDataManager::ensure_fetched(MetadataPart part) {
    auto fetched = [&] {
        std::lock_guard lock(mutex_);
        return part == MetadataPart::skills ? skill_metadata_ != nullptr : professions_ != nullptr;
    };
    if (fetched()) return;
    std::lock_guard fetch(fetch_mutex_);
    if (!fetched()) refresh_metadata();
}

std::shared_ptr<const SkillEntries> SkillDataManager::skill_metadata() {
    ensure_fetched(MetadataPart::skills);
    return loaded_skill_metadata();
}

std::shared_ptr<const ProfessionEntries> SkillDataManager::professions() {
    ensure_fetched(MetadataPart::professions);
    return loaded_professions();
}

// Does not fetch: before the first refresh the answer is an empty list, not null. The list is
// immutable and shared, so a reader keeps its copy of the pointer while a refresh puts a new list
// in place.
std::shared_ptr<const SkillEntries> SkillDataManager::loaded_skill_metadata() const {
    std::lock_guard lock(mutex_);
    return skill_metadata_ ? skill_metadata_ : std::make_shared<const SkillEntries>();
}

std::shared_ptr<const ProfessionEntries> SkillDataManager::loaded_professions() const {
    std::lock_guard lock(mutex_);
    return professions_ ? professions_ : std::make_shared<const ProfessionEntries>();
}

// ranks_mutex_ is held during the request, so callers arriving meanwhile wait and then get the
// stored answer. Exceptions are not caught here; they reach the caller and leave nothing stored.
Json SkillDataManager::skill_ranks() {
    std::lock_guard fetch(ranks_mutex_);
    {
        std::lock_guard lock(mutex_);
        if (skill_ranks_) return *skill_ranks_;
    }
    Json answer = data_client_ ? answer_or_empty(data_client_->get_skill_ranks()) : Json();
    // Null, [] and {} all end up as []. The type test comes first because only arrays and objects
    // are asked for emptiness; a plain string or number is kept as it is.
    bool empty = answer.is_null() || (answer.is_array() || answer.is_object() ? answer.empty() : false);
    if (empty) answer = Json::array();
    std::lock_guard lock(mutex_);
    skill_ranks_ = answer;
    return answer;
}

bool SkillDataManager::refresh_metadata() {
    try {
        Json skills = data_client_ ? answer_or_empty(data_client_->get_skills()) : Json();
        Json professions = data_client_ ? answer_or_empty(data_client_->get_professions()) : Json();
        // Both lists are built before the lock is taken and stored together, so an exception
        // leaves the earlier pair in place and readers are not held up by the parsing.
        auto skill_entries = std::make_shared<const SkillEntries>(normalise_skill_entries(skills));
        auto profession_entries =
            std::make_shared<const ProfessionEntries>(normalise_profession_entries(professions));
        {
            std::lock_guard lock(mutex_);
            skill_metadata_ = skill_entries;
            professions_ = profession_entries;
        }
        skill_sync_log().info("Metadata refreshed: {} skills, {} professions", skill_entries->size(),
                              profession_entries->size());
        return true;
    } catch (const std::exception& error) {
        skill_sync_log().error("Failed to refresh metadata: {}", error.what());
        return false;
    }
}

// Needs a non-null vardant_client_, which the callers check. No value means the answer had no
// usable "skills" object; an empty object is a valid, empty account. Entries that are not numbers
// are left out.
std::optional<SkillValues> SkillDataManager::read_account_values() {
    std::optional<Json> answer = vardant_client_->get_skills();
    if (!answer || !answer->is_object()) return std::nullopt;
    auto skills = answer->find("skills");
    if (skills == answer->end() || !skills->is_object()) return std::nullopt;
    SkillValues values;
    for (const auto& [name, value] : skills->items()) {
        if (value.is_number()) values.insert_or_assign(name, value.get<double>());
    }
    return values;
}

// The account wins here: the held map is replaced as a whole, where merge_account_values lets held
// values win. On failure the map and the synced flag stay as they were.
bool SkillDataManager::sync_from_vardant() {
    if (!vardant_client_) return false;
    try {
        auto values = read_account_values();
        if (!values) return false;
        std::size_t count = values->size();
        {
            std::lock_guard lock(mutex_);
            skill_values_ = std::move(*values);
            synced_ = true;
        }
        skill_sync_log().info("Synced {} skills from Vardant", count);
        return true;
    } catch (const std::exception& error) {
        skill_sync_log().error("Failed to sync from Vardant: {}", error.what());
        return false;
    }
}

// Runs under upload_mutex_, taken by both callers, so two merges cannot overlap. It does its work
// once; after that the held map already contains the account's values.
bool SkillDataManager::merge_account_values() {
    if (is_synced()) return true;
    auto account = read_account_values();
    if (!account) return false;
    std::lock_guard lock(mutex_);
    // Held values go over the account's: account A 10, B 5 and held B 7 give A 10, B 7. The map is
    // read only now, after the request, so values set while it ran are kept too.
    for (const auto& [name, points] : skill_values_) account->insert_or_assign(name, points);
    skill_values_ = std::move(*account);
    synced_ = true;
    return true;
}

bool SkillDataManager::load_account_merged() {
    if (!vardant_client_) return false;
    std::lock_guard upload(upload_mutex_);
    try {
        return merge_account_values();
    } catch (const std::exception& error) {
        skill_sync_log().error("Failed to sync from Vardant: {}", error.what());
        return false;
    }
}

// Without a client there is nothing to send, which counts as success. Uploads run one at a time.
// `failure` is only the start of the log message for an exception.
bool SkillDataManager::upload_held_values(bool track_import, const char* failure) {
    if (!vardant_client_) return true;
    std::lock_guard upload(upload_mutex_);
    try {
        // Signed in but never loaded, the held map may be only the values set
        // here; sent as "the whole map" it would wipe the account's others.
        if (vardant_client_->is_authenticated() && !merge_account_values()) {
            skill_sync_log().warning("Skill upload skipped: values not yet loaded from the account");
            return false;
        }
        // Copied after upload_mutex_ was obtained, so an upload that had to wait also carries
        // changes made in the meantime, and an older map cannot follow a newer one from here.
        Json body = skill_values_json(skill_values());
        return vardant_client_->upload_skills(body, track_import).has_value();
    } catch (const std::exception& error) {
        skill_sync_log().error("{}: {}", failure, error.what());
        return false;
    }
}

// The value is stored before the upload and stays when that fails, so false does not mean that the
// correction was dropped, except for a non-finite value.
bool SkillDataManager::apply_correction(std::string_view skill_name, double new_value) {
    // A non-finite value would make every later upload body invalid.
    if (!std::isfinite(new_value)) return false;
    {
        std::lock_guard lock(mutex_);
        skill_values_.insert_or_assign(std::string(skill_name), new_value);
    }
    return upload_held_values(false, "Failed to save correction");
}

double SkillDataManager::get_skill_value(std::string_view name) const {
    std::lock_guard lock(mutex_);
    auto found = skill_values_.find(name);
    return found == skill_values_.end() ? 0.0 : found->second;
}

// Only compares: neither the held map nor the account is changed, which is left to
// apply_scan_results. The comparison uses one copy of the map, so the lock is not held during the
// loop.
ScanDelta SkillDataManager::sync_scan_results(const std::vector<ocr::SkillReading>& scanned_skills) const {
    SkillValues held = skill_values();
    ScanDelta delta;
    delta.total_scanned = scanned_skills.size();
    for (const auto& reading : scanned_skills) {
        auto found = held.find(reading.skill_name);
        // A skill not held counts as 0, so a reading of 0 for it is no change.
        double old_points = found == held.end() ? 0.0 : found->second;
        double new_points = reading.current_points;
        if (new_points == old_points) continue;
        auto change = std::find_if(delta.changes.begin(), delta.changes.end(),
                                   [&](const SkillChange& c) { return c.name == reading.skill_name; });
        // One entry per name, in order of first change; a later differing reading overwrites the
        // points.
        if (change == delta.changes.end()) {
            delta.changes.push_back(SkillChange{reading.skill_name, new_points});
        } else {
            change->points = new_points;
        }
        // A drop is listed in both places: held 100 and read 90 gives a change to 90 and a shrunk
        // entry from 100 to 90.
        if (new_points < old_points) {
            ShrunkSkill entry{reading.skill_name, old_points, new_points};
            auto shrunk = std::find_if(delta.shrunk.begin(), delta.shrunk.end(),
                                       [&](const ShrunkSkill& s) { return s.name == reading.skill_name; });
            if (shrunk == delta.shrunk.end()) {
                delta.shrunk.push_back(std::move(entry));
            } else {
                *shrunk = std::move(entry);
            }
        }
    }
    return delta;
}

// All readings go in under one lock, so no reader sees half a scan. With two readings of one name
// the later one stays.
bool SkillDataManager::apply_scan_results(const std::vector<ocr::SkillReading>& scanned_skills) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& reading : scanned_skills) {
            skill_values_.insert_or_assign(reading.skill_name, reading.current_points);
        }
    }
    return upload_held_values(true, "Failed to upload scan results");
}

bool SkillDataManager::apply_imported_values(const SkillValues& values, const std::function<void()>& stored) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& [name, points] : values) skill_values_.insert_or_assign(name, points);
    }
    // Called after the lock is released and before the upload, so the callback may read the new
    // values and runs even if the upload then fails. An exception from it skips the upload.
    if (stored) stored();
    return upload_held_values(true, "Failed to upload imported skills");
}

// Asks the service each time and stores nothing. No client and a thrown error both give no value.
std::optional<Json> SkillDataManager::get_skill_history(
    const std::optional<std::vector<std::string>>& skill_names, const std::optional<std::string>& from_date,
    const std::optional<std::string>& to_date) {
    if (!vardant_client_) return std::nullopt;
    try {
        return vardant_client_->get_skill_history(skill_names, from_date, to_date);
    } catch (const std::exception& error) {
        skill_sync_log().error("Failed to fetch skill history: {}", error.what());
        return std::nullopt;
    }
}

}  // namespace vardant::skills
