#pragma once
// The file operations the updater repeats.
#include <filesystem>
#include <string>
#include <string_view>

namespace vardant::updater {

// The whole file; throws std::system_error (e.g. "No such file or directory").
std::string read_file_bytes(const std::filesystem::path& path);

// Writes beside the target with ".tmp" appended and renames over it, so the
// target is either the old file or the whole new one.
void write_file_atomically(const std::filesystem::path& path, std::string_view text);

// Removes a file or a folder tree when present; every failure is ignored.
void remove_quietly(const std::filesystem::path& path);

}  // namespace vardant::updater
