/*
 * Turns the readings of a scan into the records that are published, and those records into JSON.
 * Both builders first reduce the readings to a set of distinct names and compare it with the
 * reference names. The final result leaves the excluded names out of its counts, while the
 * progress record keeps them in. Nothing is stored between calls, so each record is worked out
 * afresh from the readings passed in.
 */
#include "client/ocr/scan_records.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace vardant::ocr {
namespace {

// A time that was not set becomes JSON null, so the key is present either way.
Json optional_time(const std::optional<LocalDateTime>& time) {
    return time ? Json(time->to_iso_string()) : Json(nullptr);
}

// The set holds copies of the names, so it stays valid after the readings are moved away.
std::unordered_set<std::string> names_read(const std::vector<SkillReading>& readings) {
    std::unordered_set<std::string> names;
    for (const auto& reading : readings) names.insert(reading.skill_name);
    return names;
}

}  // namespace

// The comparison is exact, including case and spaces.
bool is_excluded_skill(std::string_view name) {
    return std::find(EXCLUDED_SKILL_NAMES.begin(), EXCLUDED_SKILL_NAMES.end(), name) !=
           EXCLUDED_SKILL_NAMES.end();
}

Json SkillReading::to_json() const {
    return Json{{"skill_name", skill_name},
                {"rank", rank},
                {"current_points", current_points},
                {"progress_percent", progress_percent},
                {"rank_bar_percent", rank_bar_percent},
                {"category", category},
                {"scan_timestamp", scan_timestamp.to_iso_string()},
                {"estimated_points", estimated_points},
                {"rank_threshold", rank_threshold},
                {"is_mismatch", is_mismatch}};
}

Json SkillScanResult::to_json() const {
    Json list = Json::array();
    for (const auto& reading : skills) list.push_back(reading.to_json());
    return Json{{"skills", std::move(list)},
                {"missing_skills", missing_skills},
                {"scan_start", optional_time(scan_start)},
                {"scan_end", optional_time(scan_end)},
                {"total_expected", total_expected},
                {"total_found", total_found}};
}

Json ScanProgress::to_json() const {
    return Json{{"total_skills_expected", total_skills_expected},
                {"skills_found", skills_found},
                {"current_category", current_category},
                {"current_page", current_page},
                {"total_pages", total_pages},
                {"missing_names", missing_names}};
}

// With the reference names A, B and Reputation and the readings A, A and Reputation,
// total_expected is 2, missing_skills holds B and total_found is 1.
SkillScanResult build_scan_result(std::vector<SkillReading> readings,
                                  const std::vector<std::string>& reference_names,
                                  std::optional<LocalDateTime> scan_start,
                                  std::optional<LocalDateTime> scan_end) {
    SkillScanResult result;
    const auto read = names_read(readings);
    for (const auto& name : reference_names) {
        if (is_excluded_skill(name)) continue;
        ++result.total_expected;
        if (!read.count(name)) result.missing_skills.push_back(name);
    }
    // Counts distinct names read, whether or not the reference list has them, so total_found plus
    // the missing names can exceed total_expected.
    for (const auto& name : read) {
        if (!is_excluded_skill(name)) ++result.total_found;
    }
    result.skills = std::move(readings);
    result.scan_start = scan_start;
    result.scan_end = scan_end;
    return result;
}

ScanProgress build_scan_progress(const std::vector<SkillReading>& readings,
                                 const std::vector<std::string>& reference_names, int current_page) {
    ScanProgress progress;
    const auto read = names_read(readings);
    progress.total_skills_expected = static_cast<int>(reference_names.size());
    progress.skills_found = static_cast<int>(read.size());
    progress.current_page = current_page;
    std::vector<std::string> unread;
    for (const auto& name : reference_names) {
        if (!read.count(name)) unread.push_back(name);
    }
    // Ten unread names are still listed; with eleven the list stays empty, so an empty list alone
    // does not mean that everything was read.
    if (unread.size() <= MISSING_NAMES_LIMIT) progress.missing_names = std::move(unread);
    return progress;
}

}  // namespace vardant::ocr
