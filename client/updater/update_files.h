#pragma once
// The file operations the updater repeats.
#include <filesystem>
#include <string>
#include <string_view>

#include "client/platform/file_system.h"

namespace vardant::updater {

using platform::read_file_bytes;
using platform::write_file_atomically;

// Removes a file or a folder tree when present; every failure is ignored.
void remove_quietly(const std::filesystem::path& path);

}  // namespace vardant::updater
