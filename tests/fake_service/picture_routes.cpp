#include "tests/fake_service/picture_routes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fake_service/route_helpers.h"
#include "tests/support/fixture_paths.h"

namespace vardant::fake {

namespace {

// Keeps every fixture path inside its folder.
bool is_plain_name(const std::string& name) {
    if (name.empty()) return false;
    for (const char c : name) {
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
    std::ifstream in(path, std::ios::binary);
    if (!in) return Reply::error(404, "picture not found");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    Reply reply;
    reply.body = bytes.str();
    reply.content_type = "image/png";
    return reply;
}

}  // namespace

void add_picture_routes(FakeService& service) {
    service.add_route(route("GET", "/api/image/user/{id}", Access::open, [&service](const RouteCall& call) {
        const std::string id = call.param("id");
        if (!is_plain_name(id)) return Reply::error(404, "picture not found");
        return picture_file(service.fixtures_dir() / "avatars" / ("user-" + id + ".png"));
    }));
    service.add_route(
        route("GET", "/chat-cdn/avatars/{id}/{file}", Access::open, [&service](const RouteCall& call) {
            const std::string id = call.param("id");
            const auto hash = png_stem(call.param("file"));
            if (!is_plain_name(id) || !hash) return Reply::error(404, "picture not found");
            return picture_file(service.fixtures_dir() / "avatars" / id / (*hash + ".png"));
        }));
    service.add_route(route("GET", "/chat-cdn/embed/avatars/{file}", Access::open, [](const RouteCall& call) {
        const auto number = png_stem(call.param("file"));
        if (!number || number->size() != 1 || (*number)[0] < '0' || (*number)[0] > '4') {
            return Reply::error(404, "picture not found");
        }
        return picture_file(test::fixture_path("pictures/embed_avatars") / (*number + ".png"));
    }));
    service.add_route(route("GET", "/api/img/{kind}/{id}", Access::open, [&service](const RouteCall& call) {
        const std::string kind = call.param("kind");
        const std::string id = call.param("id");
        if (!is_plain_name(kind) || !is_plain_name(id)) return Reply::error(404, "picture not found");
        return picture_file(service.fixtures_dir() / "img" / kind / (id + ".png"));
    }));
}

}  // namespace vardant::fake
