/*
 * Registers one open GET route at the site's root that serves pictures from the "maps" fixture
 * folder. The handler cuts the requested segment down to a checked stem and builds the path from
 * that stem, never from the raw text. A refused name and a missing file get the same message.
 */
#include "tests/fake_service/map_image_routes.h"

#include "tests/fake_service/route_helpers.h"

namespace vardant::fake {

namespace {

constexpr std::string_view kSuffix = ".jpg";

// The stem of "{slug}.jpg" when it is a plain name (so no path leaves the folder).
std::optional<std::string> jpg_stem(const std::string& file) {
    // With <= a bare ".jpg" is refused too, as its stem would be empty.
    if (file.size() <= kSuffix.size() ||
        file.compare(file.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) {
        return std::nullopt;
    }
    std::string stem = file.substr(0, file.size() - kSuffix.size());
    for (const char c : stem) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        if (!ok) return std::nullopt;
    }
    return stem;
}

}  // namespace

void add_map_image_routes(FakeService& service) {
    service.add_route(route("GET", "/{file}", Access::open, [&service](const RouteCall& call) {
        const auto stem = jpg_stem(call.param("file"));
        if (!stem) return Reply::error(404, "map image not found");
        return file_reply(service.fixtures_dir() / "maps" / (*stem + std::string(kSuffix)), "image/jpeg",
                          "map image not found");
    }));
}

}  // namespace vardant::fake
