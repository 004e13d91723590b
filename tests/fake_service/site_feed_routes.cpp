// Public feeds (globals, news, streams), notifications and ingestion; the
// stateful ones are in feed_routes.
#include <charconv>
#include <memory>

#include "tests/fake_service/feed_routes.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/fake_service/site_routes.h"

namespace vardant::fake {

namespace {

// The handlers hold the service by reference and look up their fixtures inside the call, so the
// service must outlive its routes.
void add_public_feeds(FakeService& service) {
    auto globals = route("GET", "/api/globals", Access::open, [&service](const RouteCall& call) {
        const int64_t limit = integer_query(call, "limit", 0);
        // The fallback of 0 for limit lies outside the range, so it ends in this 400 too.
        if (limit < 1 || limit > 1000) return Reply::error(400, "limit must be within 1 to 1000");
        const std::string since = call.query("since").value_or("");
        Json answer = Json{{"globals", Json::array()}};
        for (const auto& global : fixture_member(service, "site/globals", "globals")) {
            // The limit counts accepted entries, not scanned ones: with limit 2 and one old global
            // before three new ones, the old one is skipped and the next two are returned.
            if (static_cast<int64_t>(answer["globals"].size()) >= limit) break;
            // Timestamps compare as text, so they need one fixed-width format to sort by time. The
            // test is strict: a global stamped exactly at since is left out.
            if (global.value("timestamp", std::string{}) > since) answer["globals"].push_back(global);
        }
        return Reply::json(answer);
    });
    globals.query = {{"limit", true, true}, {"since"}};
    service.add_route(globals);

    auto news = route("GET", "/api/news", Access::open, [&service](const RouteCall& call) {
        // Clamping comes before the cast, because -1 as size_t would be huge and return every
        // post.
        const auto limit = static_cast<size_t>(std::max<int64_t>(0, integer_query(call, "limit", 0)));
        Json posts = fixture_or(service, "site/news", Json::array());
        // Without this check, begin plus limit could point past the end.
        if (posts.size() > limit)
            posts.erase(posts.begin() + static_cast<std::ptrdiff_t>(limit), posts.end());
        return Reply::json(posts);
    });
    news.query = {{"limit", true, true}};
    service.add_route(news);
    service.add_route(route("GET", "/api/news/{id}", Access::open,
                            answer_member(service, "site/news_articles", "id", "article")));
    service.add_route(route("GET", "/api/globals/player/{name~}", Access::open,
                            answer_member(service, "site/player_globals", "name", "player")));
}

void add_notification_routes(FakeService& service) {
    service.add_route(signed_route("PATCH", "/api/notifications/{id}", "notifications:write",
                                   [](const RouteCall&) { return Reply::no_content(); }));
    service.add_route(signed_route("POST", "/api/notifications/read-all", "notifications:write",
                                   [](const RouteCall&) { return Reply::no_content(); }));
}

}  // namespace

void add_site_feed_routes(FakeService& service) {
    add_public_feeds(service);
    add_notification_routes(service);
    add_feed_routes(service);
}

}  // namespace vardant::fake
