#pragma once
// The update manifest of a release folder, made from its files so digests
// never drift from them. The fake service and the tests share it.
#include <cstddef>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace vardant::fake {

// {"version": the trimmed "VERSION" file ("0.0.0" without one), "files": every
// regular file but a top-level "manifest.json", in path order, with its
// "sha256" and "size"}.
nlohmann::ordered_json make_release_manifest(const std::filesystem::path& folder);

// The digest of a file, read piece by piece.
std::string file_sha256(const std::filesystem::path& path);

// The bytes of a generated file: byte i is i % 251 (as "/__fake/blob").
std::string generated_bytes(size_t offset, size_t length);
std::string generated_sha256(size_t size);

}  // namespace vardant::fake
