/*
 * Reads the installed release notes and merges them with a second list into one, sorted by
 * version. Versions are turned into keys of digit strings by version_key and compared with
 * number_less, so no part can overflow an integer. Bad input is tolerated throughout: an
 * unreadable file gives an empty array, and unusable entries are passed over.
 */
#include "client/updater/changelog.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "client/core/app_paths.h"
#include "client/updater/update_files.h"

namespace vardant::updater {

namespace {

// Each part as its digits without leading zeros, so numbers of any length
// compare by length first, then digit by digit.
std::vector<std::string> version_key(const std::string& version) {
    std::vector<std::string> parts;
    // The "<=" allows one more round after a trailing dot or for an empty string. That round finds
    // an empty part, so "1." and "" both give the key {"0"}.
    for (size_t start = 0; start <= version.size();) {
        const auto end = std::min(version.find('.', start), version.size());
        const std::string part = version.substr(start, end - start);
        const bool whole = !part.empty() &&
                           std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!whole) return {"0"};
        const auto first = part.find_first_not_of('0');
        parts.push_back(first == std::string::npos ? "0" : part.substr(first));
        start = end + 1;
    }
    return parts;
}

bool number_less(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

bool is_newer_version(const std::string& a, const std::string& b) {
    const auto ka = version_key(a);
    const auto kb = version_key(b);
    // The keys are passed in reverse, asking whether b is less than a. "1.10" is newer than "1.9"
    // because "10" has more digits than "9", and "1.2.0" is newer than "1.2" because a shorter
    // prefix sorts first.
    return std::lexicographical_compare(kb.begin(), kb.end(), ka.begin(), ka.end(), number_less);
}

Json load_bundled_changelog() { return load_bundled_changelog(AppPaths::get().package_dir); }

Json load_bundled_changelog(const std::filesystem::path& package_dir) {
    try {
        Json changelog = Json::parse(read_file_bytes(package_dir / "data" / "changelog.json"));
        if (changelog.is_array()) return changelog;
    } catch (const std::exception&) {
        // A missing or broken file means no installed notes.
    }
    return Json::array();
}

Json merge_changelogs(const Json& installed, const Json& remote) {
    std::vector<Json> kept;
    std::unordered_set<std::string> seen;
    // The remote list goes first, so its entry is the one kept when both hold the same version
    // string.
    for (const Json* list : {&remote, &installed}) {
        if (!list->is_array()) continue;
        for (const auto& entry : *list) {
            if (!entry.is_object()) continue;
            const auto version = entry.find("version");
            if (version == entry.end() || !version->is_string() ||
                version->get_ref<const std::string&>().empty())
                continue;
            if (seen.insert(version->get<std::string>()).second) kept.push_back(entry);
        }
    }
    // Stable, so versions with equal keys, such as "1.0" and "1.00", keep their remote-first
    // order.
    std::stable_sort(kept.begin(), kept.end(), [](const Json& a, const Json& b) {
        return is_newer_version(a["version"].get<std::string>(), b["version"].get<std::string>());
    });
    Json merged = Json::array();
    for (auto& entry : kept) merged.push_back(std::move(entry));
    return merged;
}

}  // namespace vardant::updater
