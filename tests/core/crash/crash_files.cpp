/*
 * Recognises crash files by name alone, without opening them: one check is strict about the whole
 * name, the other lists a folder by a shorter prefix, so misnamed files are found too.
 */
#include "tests/core/crash/crash_files.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vardant::test {

bool is_crash_file_name(std::string_view name) {
    constexpr std::string_view prefix = "vardant-crash-";
    constexpr std::string_view suffix = ".txt";
    // With the exact length known, prefix and suffix cannot overlap and the stamp has its full 15
    // characters.
    if (name.size() != prefix.size() + 15 + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    const std::string_view stamp = name.substr(prefix.size(), 15);
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
        if (i == 8 ? stamp[i] != '-' : !digit) return false;
    }
    return true;
}

std::vector<std::filesystem::path> crash_files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("vardant-crash")) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace vardant::test
