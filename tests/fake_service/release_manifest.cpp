/*
 * Computes digests and file lists for releases, both from real files and from a byte pattern made
 * on demand. make_release_manifest walks a folder and calls file_sha256 for each file it lists,
 * while generated_sha256 feeds generated_bytes through the same kind of hasher. Both digests work
 * in steps of kPiece, so a large file is not held in memory as a whole.
 */
#include "tests/fake_service/release_manifest.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "client/core/sha256.h"

namespace vardant::fake {

namespace {

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string file_sha256(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    Sha256Hasher hasher;
    std::vector<char> buffer(kPiece);
    // The last read is usually short and fails, yet gcount still holds its bytes, so they are
    // hashed before the next read ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        hasher.update(std::string_view(buffer.data(), static_cast<size_t>(in.gcount())));
    }
    return hasher.hex_digest();
}

std::string generated_bytes(size_t offset, size_t length) {
    static constexpr size_t kPeriod = 251;
    // The pattern repeated past one piece, so any piece is one copy out of it.
    static const std::string pattern = [] {
        std::string text(kPiece + kPeriod, '\0');
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % kPeriod);
        return text;
    }();
    std::string bytes;
    bytes.reserve(length);
    while (bytes.size() < length) {
        // The position within the period: offset 250 with length 3 starts at 250 and yields 250,
        // 0, 1.
        const size_t start = (offset + bytes.size()) % kPeriod;
        bytes.append(pattern, start, std::min(length - bytes.size(), kPiece));
    }
    return bytes;
}

std::string generated_sha256(size_t size) {
    Sha256Hasher hasher;
    for (size_t offset = 0; offset < size; offset += kPiece) {
        hasher.update(generated_bytes(offset, std::min(kPiece, size - offset)));
    }
    return hasher.hex_digest();
}

vardant::Json make_release_manifest(const std::filesystem::path& folder) {
    std::string version = "0.0.0";
    if (std::ifstream in(folder / "VERSION", std::ios::binary); in) {
        // A VERSION file that is blank gives an empty version, not "0.0.0".
        version = trimmed(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        // Forward slashes keep the keys alike across platforms. The test below sees the whole
        // relative path, so "sub/manifest.json" is still listed.
        const std::string path = entry.path().lexically_relative(folder).generic_string();
        if (path != "manifest.json") paths.push_back(path);
    }
    // The walk's order is unspecified and the JSON object keeps insertion order, so the sort is
    // what fixes it.
    std::sort(paths.begin(), paths.end());
    vardant::Json files = vardant::Json::object();
    for (const auto& path : paths) {
        files[path] = {{"sha256", file_sha256(folder / path)},
                       {"size", std::filesystem::file_size(folder / path)}};
    }
    return {{"version", version}, {"files", files}};
}

}  // namespace vardant::fake
