/*
 * Loads the reference list of skills and answers lookups on it. A fetched body is first checked
 * and reduced to flat records, the same form the cache reader accepts, and those become the skill
 * records. The constructor then builds a map and two name lists whose positions match the skill
 * list; nothing changes them afterwards. A text from the screen is tried in the map first and
 * compared with every name only when that fails.
 */
#include "client/ocr/skill_matcher.h"

#include "client/core/logger.h"
#include "client/core/unicode_text.h"
#include "client/ocr/reference_cache.h"
#include "client/ocr/similarity.h"
#include "client/ocr/text_utils.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vardant::ocr {
namespace {

// Id and Name are required, while Category and Properties may be absent, giving "Unknown" and not
// hidden. A key that is present with the wrong type, null included, is an error. The index in the
// message counts from 0.
Json skill_from_service(const Json& item, std::size_t index) {
    const std::string where = "Skill " + std::to_string(index);
    if (!item.is_object()) throw ReferenceShapeError(where + " is not an object");
    const std::int64_t id = require_int64(require_member(item, "Id", where), where + " \"Id\"");
    const std::string& name = require_string(require_member(item, "Name", where), where + " \"Name\"");
    std::string category = "Unknown";
    if (auto it = item.find("Category"); it != item.end()) {
        if (!it->is_object()) throw ReferenceShapeError(where + " \"Category\" is not an object");
        if (auto n = it->find("Name"); n != it->end())
            category = require_string(*n, where + " category \"Name\"");
    }
    bool hidden = false;
    if (auto it = item.find("Properties"); it != item.end()) {
        if (!it->is_object()) throw ReferenceShapeError(where + " \"Properties\" is not an object");
        if (auto h = it->find("IsHidden"); h != it->end()) {
            if (!h->is_boolean()) throw ReferenceShapeError(where + " \"IsHidden\" is not a boolean");
            hidden = h->get<bool>();
        }
    }
    return Json{{"id", id}, {"name", name}, {"category", std::move(category)}, {"hidden", hidden}};
}

// One malformed entry throws and so rejects the whole list; no partial list is returned.
Json skills_from_service(const Json& body) {
    if (!body.is_array()) throw ReferenceShapeError("The skill list is not an array");
    Json records = Json::array();
    for (std::size_t i = 0; i < body.size(); ++i) records.push_back(skill_from_service(body[i], i));
    return records;
}

// Stricter than the reader of the service's form: all four keys must be there, since
// skill_from_service writes each of them, defaults included.
SkillRecord skill_from_cache(const Json& item, std::size_t index) {
    const std::string where = "Cached skill " + std::to_string(index);
    if (!item.is_object()) throw ReferenceShapeError(where + " is not an object");
    SkillRecord record;
    record.id = require_int64(require_member(item, "id", where), where + " \"id\"");
    record.name = require_string(require_member(item, "name", where), where + " \"name\"");
    record.category = require_string(require_member(item, "category", where), where + " \"category\"");
    const Json& hidden = require_member(item, "hidden", where);
    if (!hidden.is_boolean()) throw ReferenceShapeError(where + " \"hidden\" is not a boolean");
    record.hidden = hidden.get<bool>();
    return record;
}

std::vector<SkillRecord> skills_from_cache(const Json& cached) {
    if (!cached.is_array()) throw ReferenceShapeError("The cached skill list is not an array");
    std::vector<SkillRecord> skills;
    skills.reserve(cached.size());
    for (std::size_t i = 0; i < cached.size(); ++i) skills.push_back(skill_from_cache(cached[i], i));
    return skills;
}

}  // namespace

// The base is joined as it stands, so it must not end in a slash.
std::string skills_api_url(const std::string& base) { return base + "/skills"; }

SkillMatcher::SkillMatcher(ReferenceFetcher fetcher, std::optional<std::filesystem::path> cache_path,
                           std::optional<std::string> base_url, const Clock* clock)
    : cache_path_(cache_path.value_or(reference_data_dir() / "skill_reference.json")) {
    auto skills =
        load_reference_records(ReferenceList{.what = "skills",
                                             .fetched_noun = "skills",
                                             .url = skills_api_url(base_url.value_or(REFERENCE_API_BASE)),
                                             .cache_path = cache_path_,
                                             .logger = &log::get_logger("SkillMatcher"),
                                             .from_service = skills_from_service},
                               skills_from_cache, fetcher, clock);
    // An empty result means that no records could be had; a list with no entries is still a result
    // and gets past this check.
    if (!skills) {
        throw std::runtime_error("No skill data available. API unreachable and no cache at " +
                                 cache_path_.string());
    }
    skills_ = std::move(*skills);
    // The position i ties the three lookups to skills_, so the lists must grow together and in the
    // same order.
    for (std::size_t i = 0; i < skills_.size(); ++i) {
        by_lower_name_[lower_utf8(skills_[i].name)] = i;
        lower_names_.push_back(lower_code_points(skills_[i].name));
        names_.push_back(skills_[i].name);
    }
}

// The category is compared exactly, and hidden skills are included.
std::vector<SkillRecord> SkillMatcher::get_skills_by_category(const std::string& category) const {
    std::vector<SkillRecord> out;
    for (const auto& skill : skills_) {
        if (skill.category == category) out.push_back(skill);
    }
    return out;
}

// Categories come in the order of their first appearance in the list, each once.
std::vector<std::string> SkillMatcher::get_categories() const {
    std::vector<std::string> out;
    for (const auto& skill : skills_) {
        if (std::find(out.begin(), out.end(), skill.category) == out.end()) out.push_back(skill.category);
    }
    return out;
}

std::vector<SkillRecord> SkillMatcher::get_visible_skills() const {
    std::vector<SkillRecord> out;
    for (const auto& skill : skills_) {
        if (!skill.hidden) out.push_back(skill);
    }
    return out;
}

// With the default threshold, "Rifl" finds "Rifle" (2 * 4 / 9, about 0.89), but "Rif" does not (2
// * 3 / 8 = 0.75). An empty text scores 0 against any non-empty name.
std::optional<SkillRecord> SkillMatcher::match(const std::string& ocr_text, double threshold) const {
    const std::u32string text = lower_code_points(trim_white_space(ocr_text));
    // This relies on lower_utf8, which made the keys, and lower_code_points giving the same lower
    // case. For names differing only in case the map yields the last, the ratio search the first.
    if (auto it = by_lower_name_.find(to_utf8(text)); it != by_lower_name_.end()) return skills_[it->second];
    const auto best = closest_text(text, lower_names_);
    if (best && best->ratio >= threshold) return skills_[best->index];
    return std::nullopt;
}

}  // namespace vardant::ocr
