/*
 * Turns endpoint texts into file names, and reads, ages and writes the JSON files under those
 * names. File names and prefixes pass through the same character replacement, which is what lets a
 * prefix recognise the files of its endpoint. Reading reports a failure as null, while writing
 * lets the exception out to the caller.
 */
#include "client/api/data_cache_files.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <system_error>

#include "client/platform/file_system.h"
#include "client/platform/process.h"

namespace vardant::api {

namespace {

char file_name_char(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
        case '/':
        case '?':
        case '=':
        case '\\':
        case ':':
        case '*':
        case '"':
        case '<':
        case '>':
        case '|':
            return '_';
        default:
            // Control characters and DEL are replaced too. The unsigned copy matters where char is
            // signed: bytes from 0x80 up, as in UTF-8 text, would otherwise compare as negative
            // and be lost.
            return (c < 0x20 || c == 0x7F) ? '_' : ch;
    }
}

std::string replace_reserved(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = file_name_char(ch);
    return out;
}

// A name no other writer of the same file uses at the same time, and which no
// cache-file pattern matches.
std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
    static std::atomic<unsigned long> counter{0};
    // The process id separates processes and the counter separates writes within one, as in
    // ".weapons.json.4120.0.tmp".
    const auto name = "." + path.filename().string() + "." + std::to_string(platform::process_id()) + "." +
                      std::to_string(counter.fetch_add(1)) + ".tmp";
    // In the target's own folder, because a rename cannot replace a file atomically across file
    // systems.
    return path.parent_path() / name;
}

}  // namespace

// "/tiers?ItemId=12&IsArmorSet=0" gives "tiers_ItemId_12&IsArmorSet_0.json"; a text that is empty
// or only slashes gives ".json".
std::string cache_file_name(std::string_view endpoint) {
    const auto first = endpoint.find_first_not_of('/');
    if (first == std::string_view::npos) return ".json";
    const auto last = endpoint.find_last_not_of('/');
    return replace_reserved(endpoint.substr(first, last - first + 1)) + ".json";
}

// Only leading slashes go. The trailing one must stay, since it becomes the "_" that stands before
// the argument in the full file name.
std::string cache_file_prefix(std::string_view endpoint_prefix) {
    const auto first = endpoint_prefix.find_first_not_of('/');
    return first == std::string_view::npos ? std::string{} : replace_reserved(endpoint_prefix.substr(first));
}

std::shared_ptr<const Json> read_cache_file(const std::filesystem::path& path) {
    std::string text;
    try {
        text = platform::read_file_bytes(path);
    } catch (const std::system_error&) {
        return nullptr;
    }
    std::optional<Json> value = read_json(text);
    if (!value) return nullptr;
    return std::make_shared<const Json>(std::move(*value));
}

std::optional<std::chrono::system_clock::duration> cache_file_age(const std::filesystem::path& path,
                                                                  std::chrono::system_clock::time_point now) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    const auto modified_utc = std::chrono::file_clock::to_sys(modified);
    // Negative when the file's time lies after now.
    return now - std::chrono::time_point_cast<std::chrono::system_clock::duration>(modified_utc);
}

void write_cache_file(const std::filesystem::path& path, const Json& value) {
    platform::write_file_atomically(path, write_json(value), temporary_path_for(path));
}

}  // namespace vardant::api
