#pragma once
// Release notes: the changelog installed with the program and its merge with
// the service's.
#include <filesystem>

#include "client/core/json.h"

namespace vardant::updater {

// "data/changelog.json" of the package folder as a JSON array; an empty array
// when it is missing, not JSON or not an array.
Json load_bundled_changelog();
Json load_bundled_changelog(const std::filesystem::path& package_dir);

// One entry per version, the remote one winning, newest first; entries that
// are not objects or have no version are dropped.
Json merge_changelogs(const Json& installed, const Json& remote);

// Whether version `a` sorts before `b` newest first: dotted whole numbers
// compared part by part; anything else counts as the single number 0.
bool is_newer_version(const std::string& a, const std::string& b);

}  // namespace vardant::updater
