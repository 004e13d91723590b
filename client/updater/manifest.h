#pragma once
// Release manifests: reading, the accepted-path rule, and the comparison that
// decides which files an update fetches and removes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"

namespace vardant::updater {

// The parsed file; null (and a warning) when it is missing, unreadable or not JSON.
Json load_manifest(const std::filesystem::path& path);

// The manifest's "version", or "0.0.0" when it has none.
std::string manifest_version(const Json& manifest);

struct ManifestDiff {
    std::vector<std::string> added;    // remote order
    std::vector<std::string> changed;  // remote order
    std::vector<std::string> removed;  // local order
    std::uint64_t download_size = 0;   // remote sizes of added and changed
};
ManifestDiff compare_manifests(const Json& local, const Json& remote);

// A path the program may write, fetch, delete and put into a script: not
// empty, relative with "/" separators, no empty, "." or ".." part, and none of
// the characters a shell reads inside double quotes or a control character.
bool is_accepted_manifest_path(std::string_view path);
bool is_sha256_hex(const Json& value);

// Why a remote manifest cannot be used as a whole; nothing when it can.
std::optional<std::string> manifest_refusal(const Json& manifest);

// An entry's "size", or 0 when it has none.
std::uint64_t manifest_file_size(const Json& entry);

}  // namespace vardant::updater
