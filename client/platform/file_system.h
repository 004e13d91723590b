#pragma once
// File operations the standard library lacks. Each throws
// std::system_error on failure.
#include <filesystem>
#include <string>
#include <string_view>

namespace vardant::platform {

// Writes the text, flushes it and forces it to the disk.
void write_file_synced(const std::filesystem::path& path, std::string_view text);
// The whole file. The error's text is the system's alone (e.g. "No such file
// or directory"); callers put it into their own messages.
std::string read_file_bytes(const std::filesystem::path& path);
// Writes beside the target with ".tmp" appended (synced) and renames over it,
// so the target is either the old file or the whole new one.
void write_file_atomically(const std::filesystem::path& path, std::string_view text);
// The same through a temporary the caller names: writers of one file that may
// run at the same time each need their own. It must be on the target's file
// system; it is gone afterwards, whether the write succeeded or not.
void write_file_atomically(const std::filesystem::path& path, std::string_view text,
                           const std::filesystem::path& temporary);
// Atomically replaces `to` by `from`.
void rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// Copies the content and keeps access and modification times.
void copy_keeping_times(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vardant::platform
