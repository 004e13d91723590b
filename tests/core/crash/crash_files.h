#pragma once
// Finds the crash files a run left in a working folder.
#include <filesystem>
#include <string_view>
#include <vector>

namespace vardant::test {

// True for "vardant-crash-" + 8 digits + "-" + 6 digits + ".txt".
bool is_crash_file_name(std::string_view name);

// Every entry of `folder` whose name starts with "vardant-crash", sorted.
std::vector<std::filesystem::path> crash_files_in(const std::filesystem::path& folder);

}  // namespace vardant::test
