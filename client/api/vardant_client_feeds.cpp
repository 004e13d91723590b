// Public feeds, notifications and the ingestion of globals and trade messages.
#include "client/api/json_answer.h"
#include "client/api/url_encoding.h"
#include "client/api/vardant_client.h"
#include "client/core/logger.h"

namespace vardant::api {

using api::encode_path_segment;
using api::HttpBody;
using api::HttpMethod;

// The since parameter joins the query only when the caller gave one. It is appended after the list
// assignment, which would otherwise replace it.
std::optional<Json> VardantClient::get_globals(const std::optional<std::string>& since, int limit) {
    Call request = call(HttpMethod::get, "/globals", Access::open, timeouts_.extended, "get globals");
    request.query = {{"limit", ValueText(limit).str()}};
    if (since) request.query.emplace_back("since", *since);
    return value_call(request);
}

// A failed call is logged here and turned into an empty array, so the caller cannot tell it from a
// feed without posts. The call carries an empty action text because the failure message is written
// here.
Json VardantClient::get_news(int limit) {
    Call request = call(HttpMethod::get, "/news", Access::open, timeouts_.standard, {});
    request.query = {{"limit", ValueText(limit).str()}};
    api::JsonAnswer answer = plain_call(request);
    if (!answer.value) {
        logger().error("Failed to get news: {}", answer.error);
        return Json::array();
    }
    // A reply longer than asked for would cost its reader time and memory in proportion.
    Json& posts = *answer.value;
    // A reply that is not an array passes through as it came, and a negative limit cuts nothing.
    // With a limit of 20 and 25 posts, posts 20 to 24 are erased; a limit of 0 leaves an empty
    // array.
    if (posts.is_array() && limit >= 0 && posts.size() > static_cast<size_t>(limit)) {
        // Logged before the erase, since afterwards size() would equal the limit.
        logger().warning("The news reply held {} posts for a limit of {}; the rest is ignored", posts.size(),
                         limit);
        posts.erase(posts.begin() + limit, posts.end());
    }
    // posts is a reference into answer, so without the move the whole array would be copied.
    return std::move(posts);
}

// Unlike get_news, a failure reaches the caller as an empty optional, after being logged with the
// article id.
std::optional<Json> VardantClient::get_news_article(const ValueText& article_id) {
    api::JsonAnswer answer =
        plain_call(call(HttpMethod::get, "/news/" + encode_path_segment(article_id.str()), Access::open,
                        timeouts_.standard, {}));
    if (!answer.value) logger().error("Failed to get news article {}: {}", article_id.str(), answer.error);
    return std::move(answer.value);
}

// The name is copied into a std::string for the action text because a string_view cannot be joined
// to a literal with +.
std::optional<Json> VardantClient::get_player_globals(std::string_view eu_name) {
    return value_call(call(HttpMethod::get, "/globals/player/" + api::encode_name_segment(eu_name),
                           Access::open, timeouts_.extended, "fetch globals for " + std::string(eu_name)),
                      Rules{.quiet_not_found = true});
}

// Three outcomes stay distinct: nullopt for a failed or malformed reply, an empty array for an
// object without "creators", and otherwise the value of "creators", whose type is not checked.
std::optional<Json> VardantClient::get_streams() {
    api::JsonAnswer answer =
        plain_call(call(HttpMethod::get, "/streams", Access::open, timeouts_.standard, {}));
    // A reply of the wrong type is turned into a failure first, so the test below handles both
    // cases with one log line and one result. The lookup of "creators" then runs only on an
    // object.
    if (answer.value && !answer.value->is_object()) {
        answer.value.reset();
        answer.error = "the response is not a JSON object";
    }
    if (!answer.value) {
        logger().debug("Failed to get streams: {}", answer.error);
        return std::nullopt;
    }
    const auto creators = answer.value->find("creators");
    if (creators == answer.value->end()) return Json::array();
    // The iterator points into answer, which dies on return, so the element is moved out instead
    // of copied.
    return std::move(*creators);
}

// Both numbers go out as given; no range is checked here.
std::optional<Json> VardantClient::get_notifications(int page, int page_size) {
    Call request =
        call(HttpMethod::get, "/notifications", Access::signed_in, timeouts_.standard, "get notifications");
    request.query = {{"page", ValueText(page).str()}, {"pageSize", ValueText(page_size).str()}};
    return value_call(request);
}

// The id is encoded for the path but stays as given in the action text.
bool VardantClient::mark_notification_read(const ValueText& notification_id) {
    return flag_call(call(HttpMethod::patch, "/notifications/" + encode_path_segment(notification_id.str()),
                          Access::signed_in, timeouts_.standard,
                          "mark notification " + notification_id.str() + " read"));
}

bool VardantClient::mark_all_notifications_read() {
    return flag_call(call(HttpMethod::post, "/notifications/read-all", Access::signed_in, timeouts_.standard,
                          "mark all notifications read"));
}

std::optional<Json> VardantClient::ingest_globals(const Json& batch) {
    return upload_batch("/ingestion/globals", "globals", "ingest globals", batch);
}

std::optional<Json> VardantClient::ingest_trades(const Json& batch) {
    return upload_batch("/ingestion/trade", "trades", "ingest trades", batch);
}

// Shared by both ingest methods, which differ in path, member name and action text. The batch is
// wrapped under the member name: a globals batch of [a, b] is sent as {"globals": [a, b]}.
std::optional<Json> VardantClient::upload_batch(std::string path, const std::string& member,
                                                std::string action, const Json& batch) {
    // Compressed before the request is sent, beside the token.
    Call request =
        call(HttpMethod::post, std::move(path), Access::signed_in, timeouts_.extended, std::move(action));
    request.body = HttpBody::gzip_json(Json{{member, batch}});
    return value_call(request, Rules{.rate_limited = true, .upload = true});
}

std::optional<Json> VardantClient::get_ingested_globals(std::string_view since, int limit) {
    return poll_ingested("/ingestion/globals", "get ingested globals", since, limit);
}

std::optional<Json> VardantClient::get_ingested_trades(std::string_view since, int limit) {
    return poll_ingested("/ingestion/trade", "get ingested trades", since, limit);
}

// Reads from the same paths that upload_batch posts to. In contrast to get_globals, since is a
// required argument and is sent even when empty.
std::optional<Json> VardantClient::poll_ingested(std::string path, std::string action, std::string_view since,
                                                 int limit) {
    Call request =
        call(HttpMethod::get, std::move(path), Access::signed_in, timeouts_.extended, std::move(action));
    request.query = {{"since", std::string(since)}, {"limit", ValueText(limit).str()}};
    return value_call(request);
}

}  // namespace vardant::api
