/*
 * Answers requests for release manifests, the changelog and release files. Values set by a test
 * come first: a set manifest or changelog replaces what the releases folder would give, and a
 * generated file wins over a real one of the same path. ReleaseRoutes guards those values with one
 * mutex. The routes share the object through a shared_ptr that add_release_routes also returns, so
 * a test can change the release while requests run. Files go out as streams cut into pieces.
 */
#include "tests/fake_service/release_routes.h"

#include <algorithm>
#include <fstream>

#include "tests/fake_service/release_manifest.h"
#include "tests/fake_service/route_helpers.h"

namespace vardant::fake {

namespace {

// Holds a segment to a single step of a path: separators of both kinds, a null byte, "." and ".."
// are refused. The length 3 is needed, as the string would otherwise end at the null byte.
bool is_plain_segment(const std::string& segment) {
    return !segment.empty() && segment != "." && segment != ".." &&
           segment.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Inside `root` once links are resolved.
bool lies_within(const std::filesystem::path& root, const std::filesystem::path& path) {
    std::error_code error;
    const auto real_root = std::filesystem::weakly_canonical(root, error);
    const auto real_path = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    // A path outside the root becomes relative with a leading "..", such as "../other/a.txt"; one
    // with no relative form comes out empty.
    const auto relative = real_path.lexically_relative(real_root);
    return !relative.empty() && *relative.begin() != "..";
}

Reply streamed(size_t size, std::function<std::string(size_t, size_t)> pieces) {
    Reply reply;
    reply.content_type = "application/octet-stream";
    reply.stream_size = size;
    reply.stream = [pieces = std::move(pieces)](size_t offset, size_t length) {
        // A request for more than kPiece gets a shorter piece, so the next offset has to follow
        // from the bytes returned.
        return pieces(offset, std::min(length, kPiece));
    };
    return reply;
}

Reply file_reply(const std::filesystem::path& path) {
    const size_t size = std::filesystem::file_size(path);
    // Opens the file again for each piece, so the closure holds just a path and pieces can be
    // asked for in any order. Near the end the piece shrinks to what was read.
    return streamed(size, [path](size_t offset, size_t length) {
        std::ifstream in(path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string piece(length, '\0');
        in.read(piece.data(), static_cast<std::streamsize>(length));
        piece.resize(static_cast<size_t>(in.gcount()));
        return piece;
    });
}

}  // namespace

ReleaseRoutes::ReleaseRoutes(std::filesystem::path releases_dir) : releases_dir_(std::move(releases_dir)) {}

void ReleaseRoutes::set_manifest(const std::string& platform, Json manifest) {
    std::lock_guard lock(mutex_);
    manifests_[platform] = std::move(manifest);
}

void ReleaseRoutes::set_changelog(Json changelog) {
    std::lock_guard lock(mutex_);
    changelog_ = std::move(changelog);
}

void ReleaseRoutes::add_generated_file(const std::string& platform, const std::string& path, size_t size) {
    // Hashing a large size takes time, so it happens before the lock.
    Generated file{size, generated_sha256(size)};
    std::lock_guard lock(mutex_);
    generated_[platform][path] = std::move(file);
}

Reply ReleaseRoutes::manifest(const std::string& platform) const {
    std::lock_guard lock(mutex_);
    if (const auto it = manifests_.find(platform); it != manifests_.end()) return Reply::json(it->second);
    const auto folder = releases_dir_ / platform;
    const auto generated = generated_.find(platform);
    // The name is checked before it is looked up on disk: the || skips is_directory for a refused
    // one.
    if (!is_plain_segment(platform) ||
        (!std::filesystem::is_directory(folder) && generated == generated_.end()))
        return Reply::error(404, "no release for this platform");
    // Generated files need no folder; without one the manifest starts from version "0.0.0" and an
    // empty file list.
    Json manifest = std::filesystem::is_directory(folder)
                        ? make_release_manifest(folder)
                        : Json{{"version", "0.0.0"}, {"files", Json::object()}};
    if (generated != generated_.end()) {
        for (const auto& [path, file] : generated->second)
            manifest["files"][path] = {{"sha256", file.sha256}, {"size", file.size}};
    }
    return Reply::json(manifest);
}

Reply ReleaseRoutes::changelog() const {
    {
        std::lock_guard lock(mutex_);
        if (changelog_) return Reply::json(*changelog_);
    }
    const auto path = releases_dir_ / "changelog.json";
    if (!std::filesystem::is_regular_file(path)) return Reply::error(404, "no changelog");
    std::ifstream in(path, std::ios::binary);
    return Reply::json(Json::parse(in));
}

Reply ReleaseRoutes::file(const std::string& platform, const std::vector<std::string>& segments) const {
    if (!is_plain_segment(platform) || segments.empty() ||
        !std::all_of(segments.begin(), segments.end(), is_plain_segment))
        return Reply::error(404, "not found");
    // Segments "a" and "b.txt" become "a/b.txt", the form in which generated files are looked up.
    std::string rel_path;
    for (const auto& segment : segments) rel_path += (rel_path.empty() ? "" : "/") + segment;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = generated_.find(platform); it != generated_.end()) {
            if (const auto file = it->second.find(rel_path); file != it->second.end())
                return streamed(file->second.size, generated_bytes);
        }
    }
    const auto root = releases_dir_ / platform;
    const auto path = root / rel_path;
    // The segments are plain already, but a link in the folder can still lead elsewhere, so the
    // resolved path is tested as well.
    if (!std::filesystem::is_regular_file(path) || !lies_within(root, path))
        return Reply::error(404, "not found");
    return file_reply(path);
}

std::shared_ptr<ReleaseRoutes> add_release_routes(FakeService& service, std::filesystem::path releases_dir) {
    auto releases = std::make_shared<ReleaseRoutes>(std::move(releases_dir));
    service.add_route(route("GET", "/client/changelog.json", Access::open,
                            [releases](const RouteCall&) { return releases->changelog(); }));
    service.add_route(
        route("GET", "/client/{platform}/manifest.json", Access::open,
              [releases](const RouteCall& call) { return releases->manifest(call.param("platform")); }));
    service.add_route(
        route("GET", "/client/{platform}/{path*}", Access::open, [releases](const RouteCall& call) {
            // The segments as sent: a "%2F" inside one stays part of it and is refused.
            const auto& segments = call.request.segments;
            // Skips "client" and the platform: "/client/p/a/b.txt" leaves "a" and "b.txt".
            return releases->file(call.param("platform"), {segments.begin() + 2, segments.end()});
        }));
    return releases;
}

}  // namespace vardant::fake
