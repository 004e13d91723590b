/*
 * Serves profile, chat, embed and category pictures and video stills from fixture files, and lets
 * a signed-in user replace or delete their own profile picture. Changes are kept in memory, shared
 * by the three profile handlers, and take precedence over the fixtures without touching the disk.
 * Names from the request are checked before they become part of a file path, and failed lookups
 * answer 404.
 */
#include "tests/fake_service/picture_routes.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "tests/fake_service/route_helpers.h"
#include "tests/support/fixture_paths.h"

namespace vardant::fake {

namespace {

// Keeps every fixture path inside its folder.
bool is_plain_name(const std::string& name) {
    // An empty name would leave a path such as "user-.png" or the folder itself, so it is refused
    // first.
    if (name.empty()) return false;
    for (const char c : name) {
        // Dots and slashes are not in the list, so neither ".." nor a nested path can get through.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The router matches a placeholder only as a whole segment, so "{hash}.png"
// cannot be a pattern: the handler takes the segment and strips the suffix.
std::optional<std::string> png_stem(const std::string& file) {
    constexpr std::string_view suffix = ".png";
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    std::string stem = file.substr(0, file.size() - suffix.size());
    if (!is_plain_name(stem)) return std::nullopt;
    return stem;
}

Reply picture_file(const std::filesystem::path& path) {
    return file_reply(path, "image/png", "picture not found");
}

// Profile pictures uploaded or removed during the run, by user id.
struct UploadedPictures {
    std::mutex mutex;
    // An id has three cases: no entry means the fixture counts, an entry with bytes replaces it,
    // and an empty entry hides it.
    std::map<std::string, std::optional<std::string>> by_user;  // nothing: removed
};

// 3 * 1024 * 1024 bytes; the check uses >, so a picture of exactly this size is accepted.
constexpr size_t kMaxUpload = 3145728;

}  // namespace

void add_picture_routes(FakeService& service) {
    // Each of the three handlers below copies this pointer, so the uploads last as long as the
    // routes do.
    auto uploads = std::make_shared<UploadedPictures>();
    service.add_route(
        route("GET", "/api/image/user/{id}", Access::open, [&service, uploads](const RouteCall& call) {
            const std::string id = call.param("id");
            if (!is_plain_name(id)) return Reply::error(404, "picture not found");
            {
                // The lock covers only the map lookup and the copy of the bytes; the fixture is
                // read after it is released.
                std::lock_guard lock(uploads->mutex);
                if (const auto it = uploads->by_user.find(id); it != uploads->by_user.end()) {
                    // Must answer here: falling through would bring the fixture of a removed
                    // picture back.
                    if (!it->second) return Reply::error(404, "picture not found");
                    Reply reply;
                    reply.body = *it->second;
                    reply.content_type = "image/png";
                    return reply;
                }
            }
            return picture_file(service.fixtures_dir() / "avatars" / ("user-" + id + ".png"));
        }));
    // The part's name and type are checked first (the route's multipart rule),
    // then its size, then whose picture it is.
    auto upload =
        route("POST", "/api/image/user/{user_id}", Access::signed_in, [uploads](const RouteCall& call) {
            // front() needs at least one part, which is why the route is limited to multipart
            // bodies below.
            const auto& part = call.request.parts.front();
            if (part.content.size() > kMaxUpload)
                return Reply::error(413, "the picture is larger than 3 MiB");
            const std::string id = call.param("user_id");
            // User 42 posting to "/api/image/user/7" gets 403, and nothing is stored.
            if (id != call.user_id) return Reply::error(403, "not your picture");
            std::lock_guard lock(uploads->mutex);
            uploads->by_user[id] = part.content;
            return Reply::json(Json{{"url", "https://images.vardant.invalid/user/" + id + ".png"}});
        });
    upload.body = BodyKind::multipart;
    service.add_route(upload);
    service.add_route(route(
        "DELETE", "/api/image/user/{user_id}", Access::signed_in, [&service, uploads](const RouteCall& call) {
            const std::string id = call.param("user_id");
            if (id != call.user_id) return Reply::error(403, "not your picture");
            std::lock_guard lock(uploads->mutex);
            const auto it = uploads->by_user.find(id);
            // An entry in the map decides alone, and the fixture is looked up only without one. A
            // second DELETE therefore finds the empty entry and gets 404.
            const bool stored =
                it != uploads->by_user.end()
                    ? it->second.has_value()
                    : is_plain_name(id) && std::filesystem::exists(service.fixtures_dir() / "avatars" /
                                                                   ("user-" + id + ".png"));
            if (!stored) return Reply::error(404, "no picture stored");
            // Stores an empty entry instead of erasing, or the next GET would fall back to the
            // fixture file.
            uploads->by_user[id] = std::nullopt;
            return Reply::no_content();
        }));
    service.add_route(
        route("GET", "/chat-cdn/avatars/{id}/{file}", Access::open, [&service](const RouteCall& call) {
            const std::string id = call.param("id");
            const auto hash = png_stem(call.param("file"));
            // The id names a folder and the hash a file in it, so both have to be plain names.
            if (!is_plain_name(id) || !hash) return Reply::error(404, "picture not found");
            return picture_file(service.fixtures_dir() / "avatars" / id / (*hash + ".png"));
        }));
    service.add_route(route("GET", "/chat-cdn/embed/avatars/{file}", Access::open, [](const RouteCall& call) {
        const auto number = png_stem(call.param("file"));
        // Accepts a single digit from 0 to 4: "3.png" passes, "5.png" and "03.png" do not.
        if (!number || number->size() != 1 || (*number)[0] < '0' || (*number)[0] > '4') {
            return Reply::error(404, "picture not found");
        }
        // Comes from the tests' own fixtures, so it does not depend on the folder the service was
        // started with.
        return picture_file(test::fixture_path("pictures/embed_avatars") / (*number + ".png"));
    }));
    service.add_route(route("GET", "/api/img/{kind}/{id}", Access::open, [&service](const RouteCall& call) {
        const std::string kind = call.param("kind");
        const std::string id = call.param("id");
        // The kind picks a subfolder of "img", so it needs the same check as the id.
        if (!is_plain_name(kind) || !is_plain_name(id)) return Reply::error(404, "picture not found");
        return picture_file(service.fixtures_dir() / "img" / kind / (id + ".png"));
    }));
    // Video stills, as the video site's picture host serves them.
    service.add_route(route("GET", "/vi/{id}/hqdefault.jpg", Access::open, [&service](const RouteCall& call) {
        const std::string id = call.param("id");
        if (!is_plain_name(id)) return Reply::error(404, "picture not found");
        // The last segment of the address is fixed and the id names the file:
        // "/vi/abc/hqdefault.jpg" reads "video/abc.jpg".
        return file_reply(service.fixtures_dir() / "video" / (id + ".jpg"), "image/jpeg",
                          "picture not found");
    }));
}

}  // namespace vardant::fake
