/*
 * Loads update manifests, compares two of them and decides whether one is acceptable. files_of and
 * digest_of hide missing or wrongly typed fields, so a comparison works even on the null that
 * load_manifest returns after a failure. The comparison itself does not validate: manifest_refusal
 * does that, applying the path and digest rules to each file.
 */
#include "client/updater/manifest.h"
#include "client/updater/updater_log.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "client/core/logger.h"
#include "client/updater/update_files.h"

namespace vardant::updater {

namespace {

// The reference points into `manifest` or to a shared empty object, so the manifest has to outlive
// its use.
const Json& files_of(const Json& manifest) {
    static const Json kNone = Json::object();
    if (!manifest.is_object()) return kNone;
    const auto it = manifest.find("files");
    return it != manifest.end() && it->is_object() ? *it : kNone;
}

// A missing digest reads as null, so two entries that both lack one compare as equal.
const Json& digest_of(const Json& entry) {
    static const Json kNone;
    if (!entry.is_object()) return kNone;
    const auto it = entry.find("sha256");
    return it == entry.end() ? kNone : *it;
}

bool is_control(unsigned char byte, unsigned char next) {
    if (byte < 0x20 || byte == 0x7f) return true;
    // C1 controls, U+0080..U+009F, as UTF-8.
    return byte == 0xc2 && next >= 0x80 && next <= 0x9f;
}

}  // namespace

Json load_manifest(const std::filesystem::path& path) {
    try {
        Json manifest = Json::parse(read_file_bytes(path));
        // Thrown inside the try so that valid JSON of the wrong type takes the same path as a read
        // or parse error: a warning and null.
        if (!manifest.is_object()) throw std::runtime_error("not a JSON object");
        return manifest;
    } catch (const std::exception& error) {
        updater_log().warning("Failed to load manifest at {}: {}", path.string(), error.what());
        return nullptr;
    }
}

std::string manifest_version(const Json& manifest) {
    if (!manifest.is_object()) return "0.0.0";
    const auto it = manifest.find("version");
    if (it == manifest.end() || it->is_null()) return "0.0.0";
    // A version that is not a string is given as its JSON text, so the number 2 becomes "2".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::uint64_t manifest_file_size(const Json& entry) {
    if (!entry.is_object()) return 0;
    const auto it = entry.find("size");
    if (it == entry.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    // Signed integers count only when positive; a negative, fractional or non-numeric size counts
    // as 0.
    if (it->is_number_integer() && it->get<std::int64_t>() > 0)
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    return 0;
}

ManifestDiff compare_manifests(const Json& local, const Json& remote) {
    // An ordered JSON object looks keys up one by one; an index keeps
    // manifests of many thousand files quick.
    std::unordered_map<std::string_view, const Json*> local_files;
    // The index holds views of the keys and pointers to the entries inside `local`, so it is valid
    // only while that object is unchanged.
    for (const auto& [path, entry] : files_of(local).items()) local_files.emplace(path, &entry);
    std::unordered_set<std::string_view> remote_paths;

    ManifestDiff diff;
    for (const auto& [path, entry] : files_of(remote).items()) {
        remote_paths.insert(path);
        const auto found = local_files.find(path);
        if (found == local_files.end()) {
            diff.added.push_back(path);
        } else if (digest_of(*found->second) != digest_of(entry)) {
            diff.changed.push_back(path);
        } else {
            continue;
        }
        // Reached for added and changed files only; the continue above skips the unchanged ones.
        diff.download_size += manifest_file_size(entry);
    }
    for (const auto& [path, entry] : files_of(local).items()) {
        if (!remote_paths.contains(path)) diff.removed.push_back(path);
    }
    return diff;
}

// Accepts relative paths with "/" between their parts. The apply scripts put these paths inside
// double quotes, so loosening the rule also changes what can reach a shell.
bool is_accepted_manifest_path(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<unsigned char>(path[i]);
        // The last byte gets 0 as its successor, which never completes a two-byte control
        // character.
        const auto next = i + 1 < path.size() ? static_cast<unsigned char>(path[i + 1]) : 0;
        if (is_control(byte, next)) return false;
        if (std::string_view("\\:\"%!$`").find(static_cast<char>(byte)) != std::string_view::npos)
            return false;
    }
    // Refuses empty and dot parts: "a//b", "a/" and "../b" all fail. The "<=" is what catches the
    // empty part after a final slash.
    for (size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

bool is_sha256_hex(const Json& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    // Upper-case digits are refused, since compare_manifests compares digests as exact text.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Returns the reason for the first problem found, or nullopt when the manifest is acceptable; an
// empty "files" object passes.
std::optional<std::string> manifest_refusal(const Json& manifest) {
    if (!manifest.is_object()) return "it is not a JSON object";
    const auto files = manifest.find("files");
    if (files == manifest.end() || !files->is_object()) return "it has no \"files\" object";
    for (const auto& [path, entry] : files->items()) {
        if (!is_accepted_manifest_path(path)) return "path \"" + path + "\" is not accepted";
        if (!is_sha256_hex(digest_of(entry))) return "\"" + path + "\" has no valid sha256";
    }
    return std::nullopt;
}

}  // namespace vardant::updater
