#pragma once
// The reference list of all skills: what the scanner looks for, and the
// closest known skill for a text read from the screen.
#include "client/ocr/reference_fetch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vardant {
class Clock;
}

namespace vardant::ocr {

struct SkillRecord {
    std::int64_t id = 0;
    std::string name;
    std::string category;  // "Unknown" when the service gave none
    bool hidden = false;
    friend bool operator==(const SkillRecord&, const SkillRecord&) = default;
};

// The address of the skill list under a base address.
std::string skills_api_url(const std::string& base = REFERENCE_API_BASE);

class SkillMatcher {
public:
    // Loads the list from "skill_reference.json" in the data folder, refreshed
    // from the service when older than a day. `cache_path`, `base_url` and
    // `clock` are for tests. Throws std::runtime_error when neither source
    // has data, ReferenceShapeError when the fetched body has another shape.
    explicit SkillMatcher(ReferenceFetcher fetcher, std::optional<std::filesystem::path> cache_path = {},
                          std::optional<std::string> base_url = {}, const Clock* clock = nullptr);

    std::vector<SkillRecord> get_all_skills() const { return skills_; }
    std::vector<SkillRecord> get_skills_by_category(const std::string& category) const;
    std::vector<std::string> get_categories() const;
    std::vector<SkillRecord> get_visible_skills() const;
    // The record for a text read from the screen: an exact hit of its trimmed,
    // lower-cased form, else the first skill with the best ratio at or above
    // `threshold`.
    std::optional<SkillRecord> match(const std::string& ocr_text, double threshold = 0.8) const;

    const std::vector<std::string>& names() const { return names_; }
    const std::filesystem::path& cache_path() const { return cache_path_; }

private:
    std::filesystem::path cache_path_;
    std::vector<SkillRecord> skills_;
    std::unordered_map<std::string, std::size_t> by_lower_name_;  // a later duplicate wins
    std::vector<std::u32string> lower_names_;
    std::vector<std::string> names_;
};

}  // namespace vardant::ocr
