#pragma once
// The data client's cache files: one JSON file per endpoint text, written in
// ASCII through a temporary file forced to the disk and a rename, so neither a
// reader nor a crash ever leaves half a file.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/json.h"

namespace vardant::api {

// The file name of an endpoint text: "/" at both ends removed, "/", "?" and
// "=" as "_", characters no file name may hold as "_", then ".json".
std::string cache_file_name(std::string_view endpoint);

// The start of every file name that a parameterised endpoint gives, for the
// endpoint text cut before its argument ("/usage/" gives "usage_").
std::string cache_file_prefix(std::string_view endpoint_prefix);

// The parsed content; nothing when the file is missing, unreadable or not JSON.
std::shared_ptr<const Json> read_cache_file(const std::filesystem::path& path);

// How long ago the file was last modified, seen from `now`; nothing when the
// file does not exist.
std::optional<std::chrono::system_clock::duration> cache_file_age(const std::filesystem::path& path,
                                                                  std::chrono::system_clock::time_point now);

// Throws std::system_error when the file cannot be written.
void write_cache_file(const std::filesystem::path& path, const Json& value);

}  // namespace vardant::api
