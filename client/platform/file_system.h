#pragma once
// File operations the standard library lacks. Each throws
// std::system_error on failure.
#include <filesystem>
#include <string_view>

namespace vardant::platform {

// Writes the text, flushes it and forces it to the disk.
void write_file_synced(const std::filesystem::path& path, std::string_view text);
// Atomically replaces `to` by `from`.
void rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies the content and keeps access and modification times.
void copy_keeping_times(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vardant::platform
