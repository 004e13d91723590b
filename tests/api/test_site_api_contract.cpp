// Every operation of the site client against the strict fake: what it sends,
// what it answers, and how it fails on a 500 and on a 403.
#include <gtest/gtest.h>

#include <fstream>

#include "client/api/api_events.h"
#include "client/core/event_bus.h"
#include "tests/api/api_test_support.h"
#include "tests/api/site_api_cases.h"
#include "tests/support/fixture_paths.h"

using namespace vardant::api;

namespace vardant {
namespace {

using fake::Fault;
using test::answer;

// How the request body must look. `nothing` demands an empty body and no Content-Type; `json` and
// `gzip_json` share their checks and differ only in the Content-Encoding header; for `multipart`
// only the number of parts and the type of the first are compared.
enum class Sent { nothing, json, gzip_json, multipart };
// What a failed operation gives back, turned into a concrete value by failure_value(). The first
// three are plain return values whatever the status; `server_error` throws on a 500 but answers
// null on a 403; `status_error` throws on both.
enum class Failure { null_value, false_flag, empty_list, server_error, status_error };

// One operation with all that is expected of it. The table fills rows by position, so a field
// added or moved here shifts the meaning of each row that reaches it.
struct Row {
    std::string name;
    // Runs the operation and brings its result to Json through answer(), so that optionals, flags
    // and lists can be compared by the same code. It is called three times per row, each time with
    // a new client.
    std::function<Json(api::VardantClient&)> call;
    std::string method;
    // Path and query exactly as they go over the wire, percent-encoding included. The part before
    // the question mark also selects which request a fault applies to.
    std::string target;
    // When false, the request must carry no Authorization header, although the client was given a
    // token source.
    bool signed_in = true;
    Sent sent = Sent::nothing;
    // Compared with the parsed request body, so spacing does not count. It is consulted only for
    // `json` and `gzip_json` and stays null otherwise.
    Json body;
    // Empty for the operations that log in their own words.
    std::string action;
    // Their line on a 500.
    std::string own_line;
    // Applies to the 500 and the 403 alike; failure_value() works out the difference between them.
    Failure failure = Failure::null_value;
    // Judges the answer of the undisturbed call only; the failing calls are compared with
    // failure_value() instead.
    std::function<bool(const Json&)> answer_ok;
};

// The expected value is captured by copy, because the predicate outlives the temporary it was
// built from. A flag works too: `equals(true)` compares with the Json value true.
std::function<bool(const Json&)> equals(Json expected) {
    return [expected](const Json& value) { return value == expected; };
}

// For answers where only the presence of a field is fixed, not its value. Null is turned down, so
// a call that failed quietly cannot pass.
std::function<bool(const Json&)> has(std::string key) {
    return [key](const Json& value) { return value.is_object() && value.contains(key); };
}

// Reads the file anew on each call. A missing file leaves the stream unreadable and the parser
// throws, so a wrong name stops the test instead of giving an empty expectation.
Json fixture(const std::string& name) {
    std::ifstream in(test::fixture_path("service") / (name + ".json"));
    return Json::parse(in);
}

// Holds both a colon and a plus sign, the characters that must be escaped when the time goes into
// a query.
const std::string kSince = "2023-12-01T00:00:00+00:00";
// The same moment as it must appear in a target: `:` becomes %3A and `+` becomes %2B. A bare plus
// in a query is commonly read as a space, which would spoil the offset.
const std::string kSinceEncoded = "2023-12-01T00%3A00%3A00%2B00%3A00";
// One item as an import sends it: the service refuses anything less.
const Json kImportItem = {{"item_id", 0},         {"item_name", "Ünï"},       {"quantity", 1},
                          {"value", nullptr},     {"instance_key", nullptr},  {"details", nullptr},
                          {"container", nullptr}, {"container_path", nullptr}};

// Builds the table afresh. The lambdas that need a local value capture it by copy, since the
// locals are gone by the time the test calls them. All rows run from top to bottom against one
// fake that is not rebuilt in between, so think of the rows below when moving one that writes.
std::vector<Row> rows() {
    // Serves both as the argument and as the expected body of the save and the create row, so a
    // field that the client adds, drops or renames shows up as a difference.
    const Json loadout = {{"name", "Mining"}, {"data", Json::object()}, {"public", false}};
    // `details` is null on purpose of the comparison: the key has to arrive as null and may not be
    // left out.
    const Json order = {{"type", "SELL"}, {"item_id", 101},      {"markup", 112.5},
                        {"quantity", 2},  {"planet", "Calypso"}, {"details", nullptr}};
    // An edit names the order in the address, so the body has neither type nor item_id.
    const Json order_change = {
        {"markup", 111.0}, {"quantity", 1}, {"planet", "Calypso"}, {"details", nullptr}, {"min_quantity", 1}};
    // The three opening braces are the argument list, the object and its first pair, which makes
    // an array of one object. The non-ASCII name gives the check for ASCII-only bodies something
    // to find.
    const Json trade_items = Json::array({{{"offer_id", 71},
                                           {"item_id", 101},
                                           {"item_name", "Ünïcode Blade"},
                                           {"quantity", 1},
                                           {"markup", 112.0},
                                           {"side", "SELL"}}});
    // The name with an umlaut takes the same ASCII check through the compressed upload.
    const Json globals =
        Json::array({{{"timestamp", "2024-01-01T09:00:00"}, {"type", "kill"}, {"player", "Jäne"}}});
    const Json trades = Json::array({{{"timestamp", "2024-01-01T09:01:00"}, {"message", "WTS Ünï"}}});
    // The catalogue is a tree of uneven depth: weapons are split into groups, while armor and pets
    // hold their lists directly.
    const Json exchange = fixture("site/exchange");
    // The flat list expected from that tree: one melee item, two ranged ones, one armor and one
    // pet, five in all and in this order. The comparison is of arrays, so a different walking
    // order fails.
    const Json flat = {exchange["weapons"]["melee"][0], exchange["weapons"]["ranged"][0],
                       exchange["weapons"]["ranged"][1], exchange["armor"][0], exchange["pets"][0]};
    // Targets start at the path; scheme and host are not part of what the fake records as the
    // target.
    const std::string api = "/api";
    using C = api::VardantClient;
    // A row fills either `action` or `own_line` and leaves the other empty. The filled one decides
    // which log line a 500 must produce and whether a 403 must publish an event.
    return {
        {"get_skills", [](C& c) { return answer(c.get_skills()); }, "GET", api + "/tools/skills", true,
         Sent::nothing, nullptr, "get skills", "", Failure::null_value, equals(fixture("site/skills"))},
        {"upload_skills",
         [](C& c) {
             // The flag given here has to travel as `trackImport`, next to the values wrapped
             // under `skills`.
             return answer(c.upload_skills({{"Anatomy", 1300.5}}, false));
         },
         "PUT",
         api + "/tools/skills",
         true,
         Sent::json,
         {{"skills", {{"Anatomy", 1300.5}}}, {"trackImport", false}},
         "upload skills",
         "",
         Failure::null_value,
         has("updated_at")},
        {"get_skill_history",
         [](C& c) {
             // A list of names becomes one `skill` parameter per name, in the order given, so
             // Anatomy stands before Aim in the target. Both times are escaped.
             return answer(c.get_skill_history(std::vector<std::string>{"Anatomy", "Aim"}, kSince,
                                               "2024-01-01T00:00:00+00:00"));
         },
         "GET",
         api + "/tools/skills/history?skill=Anatomy&skill=Aim&from=" + kSinceEncoded +
             "&to=2024-01-01T00%3A00%3A00%2B00%3A00",
         true, Sent::nothing, nullptr, "get skill history", "", Failure::null_value,
         [](const Json& v) { return v.is_array() && v.size() == 3; }},
        {"get_loadouts", [](C& c) { return answer(c.get_loadouts()); }, "GET", api + "/tools/loadout", true,
         Sent::nothing, nullptr, "get loadouts", "", Failure::null_value, equals(fixture("site/loadouts"))},
        {"get_loadout", [](C& c) { return answer(c.get_loadout(1)); }, "GET", api + "/tools/loadout/1", true,
         Sent::nothing, nullptr, "get loadout 1", "", Failure::null_value,
         equals(fixture("site/loadouts")[0])},
        {"save_loadout", [loadout](C& c) { return answer(c.save_loadout(2, loadout)); }, "PUT",
         api + "/tools/loadout/2", true, Sent::json, loadout, "save loadout 2", "", Failure::null_value,
         has("last_update")},
        {"create_loadout", [loadout](C& c) { return answer(c.create_loadout(loadout)); }, "POST",
         api + "/tools/loadout", true, Sent::json, loadout, "create loadout", "", Failure::null_value,
         has("id")},
        {"delete_loadout", [](C& c) { return answer(c.delete_loadout("1")); }, "DELETE",
         api + "/tools/loadout/1", true, Sent::nothing, nullptr, "delete loadout 1", "", Failure::false_flag,
         equals(true)},
        {"get_shared_loadout", [](C& c) { return answer(c.get_shared_loadout("ABC123")); }, "GET",
         api + "/tools/loadout/share/ABC123", false, Sent::nothing, nullptr, "",
         "[Vardant.API] Failed to get shared loadout ABC123: 500 Internal Server Error", Failure::null_value,
         equals(fixture("site/shared_loadouts")["ABC123"])},
        {"get_globals", [](C& c) { return answer(c.get_globals("2024-01-01T09:01:00+00:00", 50)); }, "GET",
         api + "/globals?limit=50&since=2024-01-01T09%3A01%3A00%2B00%3A00", false, Sent::nothing, nullptr,
         "get globals", "", Failure::null_value,
         equals({{"globals", Json::array({fixture("site/globals")["globals"][1]})}})},
        {"get_news", [](C& c) { return answer(c.get_news()); }, "GET", api + "/news?limit=500", false,
         Sent::nothing, nullptr, "", "[Vardant.API] Failed to get news: 500 Internal Server Error",
         Failure::empty_list, equals(fixture("site/news"))},
        {"get_news_article", [](C& c) { return answer(c.get_news_article(1)); }, "GET", api + "/news/1",
         false, Sent::nothing, nullptr, "",
         "[Vardant.API] Failed to get news article 1: 500 Internal Server Error", Failure::null_value,
         equals(fixture("site/news_articles")["1"])},
        {"get_player_globals", [](C& c) { return answer(c.get_player_globals("Jane Doe")); }, "GET",
         api + "/globals/player/Jane~Doe", false, Sent::nothing, nullptr, "fetch globals for Jane Doe", "",
         Failure::null_value, equals(fixture("site/player_globals")["Jane Doe"])},
        {"get_streams", [](C& c) { return answer(c.get_streams()); }, "GET", api + "/streams", false,
         Sent::nothing, nullptr, "", "[Vardant.API] Failed to get streams: 500 Internal Server Error",
         Failure::null_value, equals(fixture("site/streams")[0]["creators"])},
        {"get_preferences", [](C& c) { return answer(c.get_preferences()); }, "GET",
         api + "/users/preferences", true, Sent::nothing, nullptr, "get preferences", "", Failure::null_value,
         equals(fixture("site/preferences"))},
        {"save_preference",
         [](C& c) {
             // The key goes into the body and not into the address, so its dot needs no escaping.
             // The log line quotes it as given.
             return answer(c.save_preference("wiki.bpMarkups", {{"1", 2.5}}));
         },
         "PUT",
         api + "/users/preferences",
         true,
         Sent::json,
         {{"key", "wiki.bpMarkups"}, {"data", {{"1", 2.5}}}},
         "save preference 'wiki.bpMarkups'",
         "",
         Failure::false_flag,
         equals(true)},
        {"get_inventory", [](C& c) { return answer(c.get_inventory()); }, "GET", api + "/users/inventory",
         true, Sent::nothing, nullptr, "get inventory", "", Failure::null_value,
         equals(fixture("site/inventory"))},
        {"get_inventory_markups", [](C& c) { return answer(c.get_inventory_markups()); }, "GET",
         api + "/users/inventory/markups", true, Sent::nothing, nullptr, "get inventory markups", "",
         Failure::null_value, equals(fixture("site/markups"))},
        {"save_inventory_markups",
         [](C& c) {
             // The extra pair of braces makes a list of one item, which must arrive under the key
             // `items`.
             return answer(c.save_inventory_markups({{{"item_id", 101}, {"markup", 120.0}}}));
         },
         "PUT",
         api + "/users/inventory/markups",
         true,
         Sent::json,
         {{"items", {{{"item_id", 101}, {"markup", 120.0}}}}},
         "save inventory markups",
         "",
         Failure::false_flag,
         equals(true)},
        {"delete_inventory_markup", [](C& c) { return answer(c.delete_inventory_markup(101)); }, "DELETE",
         api + "/users/inventory/markups/101", true, Sent::nothing, nullptr, "delete inventory markup 101",
         "", Failure::false_flag, equals(true)},
        {"import_inventory",
         [](C& c) { return answer(c.import_inventory(Json::array({kImportItem}), false)); },
         "PUT",
         api + "/users/inventory",
         true,
         Sent::json,
         {{"items", Json::array({kImportItem})}, {"sync", false}},
         "import inventory",
         "",
         Failure::null_value,
         equals({{"added", 1}, {"updated", 0}, {"removed", 1}, {"unchanged", 0}, {"total", 1}})},
        {"get_import_history", [](C& c) { return answer(c.get_import_history(10, 5, kSince)); }, "GET",
         api + "/users/inventory/imports?limit=10&offset=5&since=" + kSinceEncoded, true, Sent::nothing,
         nullptr, "get import history", "", Failure::null_value,
         equals(Json::array({fixture("site/imports")[5]}))},
        {"get_import_deltas", [](C& c) { return answer(c.get_import_deltas(31)); }, "GET",
         api + "/users/inventory/imports/31/deltas", true, Sent::nothing, nullptr, "get import deltas 31", "",
         Failure::null_value, equals(fixture("site/import_deltas")["31"])},
        {"get_value_history", [](C& c) { return answer(c.get_value_history(kSince)); }, "GET",
         api + "/users/inventory/imports/value-history?since=" + kSinceEncoded, true, Sent::nothing, nullptr,
         "get value history", "", Failure::null_value, equals(fixture("site/value_history"))},
        {"get_inventory_containers", [](C& c) { return answer(c.get_inventory_containers()); }, "GET",
         api + "/users/inventory/containers", true, Sent::nothing, nullptr, "get inventory containers", "",
         Failure::null_value, equals(fixture("site/containers"))},
        {"get_exchange_items", [](C& c) { return answer(c.get_exchange_items()); }, "GET",
         api + "/market/exchange", false, Sent::nothing, nullptr, "",
         "[Vardant.API] Failed to fetch exchange items: 500 Internal Server Error", Failure::empty_list,
         equals(flat)},
        {"get_my_orders", [](C& c) { return answer(c.get_my_orders()); }, "GET",
         api + "/market/exchange/orders", true, Sent::nothing, nullptr, "get my orders", "",
         Failure::null_value, equals(fixture("site/my_orders"))},
        {"get_item_orders", [](C& c) { return answer(c.get_item_orders(101)); }, "GET",
         api + "/market/exchange/orders/item/101", false, Sent::nothing, nullptr, "get item orders 101", "",
         Failure::null_value, equals(fixture("site/item_orders")["101"])},
        {"get_user_orders", [](C& c) { return answer(c.get_user_orders("7")); }, "GET",
         api + "/market/exchange/orders/user/7", false, Sent::nothing, nullptr, "get user orders 7", "",
         Failure::null_value, equals(fixture("site/user_orders")["7"])},
        {"create_order", [order](C& c) { return answer(c.create_order(order)); }, "POST",
         api + "/market/exchange/orders", true, Sent::json, order, "create order", "", Failure::status_error,
         has("state")},
        {"edit_order", [order_change](C& c) { return answer(c.edit_order(71, order_change)); }, "PUT",
         api + "/market/exchange/orders/71", true, Sent::json, order_change, "edit order 71", "",
         Failure::status_error, has("bumped_at")},
        {"close_order", [](C& c) { return answer(c.close_order(71)); }, "DELETE",
         api + "/market/exchange/orders/71", true, Sent::nothing, nullptr, "close order 71", "",
         Failure::false_flag, equals(true)},
        {"bump_all_orders", [](C& c) { return answer(c.bump_all_orders()); }, "POST",
         api + "/market/exchange/orders/bump-all", true, Sent::nothing, nullptr, "bump all orders", "",
         Failure::null_value, equals({{"bumped", 1}})},
        {"get_trade_requests", [](C& c) { return answer(c.get_trade_requests()); }, "GET",
         api + "/market/trade-requests", true, Sent::nothing, nullptr, "get trade requests", "",
         Failure::null_value, equals(fixture("site/trade_requests"))},
        {"create_trade_request",
         [trade_items](C& c) {
             // The target is passed as the number 8 and expected in the body as the text "8".
             return answer(c.create_trade_request(8, std::string("Calypso"), trade_items));
         },
         "POST",
         api + "/market/trade-requests",
         true,
         Sent::json,
         {{"target_id", "8"}, {"planet", "Calypso"}, {"items", trade_items}},
         "create trade request",
         "",
         Failure::status_error,
         has("isNew")},
        {"cancel_trade_request", [](C& c) { return answer(c.cancel_trade_request(41)); }, "POST",
         api + "/market/trade-requests/41/cancel", true, Sent::nothing, nullptr, "cancel trade request 41",
         "", Failure::false_flag, equals(true)},
        {"get_exchange_prices",
         [](C& c) {
             // The query must hold exactly the two options set here, with the period before the
             // gender.
             api::ExchangePriceOptions options;
             options.period = "7d";
             options.gender = "Male";
             return answer(c.get_exchange_prices(101, options));
         },
         "GET", api + "/market/prices/exchange/101?period=7d&gender=Male", false, Sent::nothing, nullptr,
         "get exchange prices 101", "", Failure::null_value, equals(fixture("site/prices")["101"])},
        {"get_notifications", [](C& c) { return answer(c.get_notifications(1, 20)); }, "GET",
         api + "/notifications?page=1&pageSize=20", true, Sent::nothing, nullptr, "get notifications", "",
         Failure::null_value, [](const Json& v) { return v.is_object() && v["rows"].size() == 2; }},
        {"mark_notification_read", [](C& c) { return answer(c.mark_notification_read(61)); }, "PATCH",
         api + "/notifications/61", true, Sent::nothing, nullptr, "mark notification 61 read", "",
         Failure::false_flag, equals(true)},
        {"mark_all_notifications_read", [](C& c) { return answer(c.mark_all_notifications_read()); }, "POST",
         api + "/notifications/read-all", true, Sent::nothing, nullptr, "mark all notifications read", "",
         Failure::false_flag, equals(true)},
        {"ingest_globals",
         [globals](C& c) { return answer(c.ingest_globals(globals)); },
         "POST",
         api + "/ingestion/globals",
         true,
         Sent::gzip_json,
         {{"globals", globals}},
         "ingest globals",
         "",
         Failure::server_error,
         has("accepted")},
        {"ingest_trades",
         [trades](C& c) { return answer(c.ingest_trades(trades)); },
         "POST",
         api + "/ingestion/trade",
         true,
         Sent::gzip_json,
         {{"trades", trades}},
         "ingest trades",
         "",
         Failure::server_error,
         has("accepted")},
        {"get_ingested_globals", [](C& c) { return answer(c.get_ingested_globals(kSince, 100)); }, "GET",
         api + "/ingestion/globals?since=" + kSinceEncoded + "&limit=100", true, Sent::nothing, nullptr,
         "get ingested globals", "", Failure::null_value, equals(fixture("site/ingested_globals"))},
        {"get_ingested_trades", [](C& c) { return answer(c.get_ingested_trades(kSince)); }, "GET",
         api + "/ingestion/trade?since=" + kSinceEncoded + "&limit=200", true, Sent::nothing, nullptr,
         "get ingested trades", "", Failure::null_value, equals(fixture("site/ingested_trade"))},
        {"get_profile", [](C& c) { return answer(c.get_profile("Jane Doe")); }, "GET",
         api + "/users/profiles/Jane~Doe", true, Sent::nothing, nullptr, "get profile 'Jane Doe'", "",
         Failure::null_value, equals(fixture("site/profiles")["Jane Doe"])},
        {"update_profile",
         [](C& c) {
             // The space in the name is sent as a tilde in the address, while the log line shows
             // the name as it was given. The answer expected back is the changed fields.
             return answer(c.update_profile("Jane Doe", {{"biographyHtml", "<p>Hi</p>"}}));
         },
         "PATCH",
         api + "/users/profiles/Jane~Doe",
         true,
         Sent::json,
         {{"biographyHtml", "<p>Hi</p>"}},
         "update profile 'Jane Doe'",
         "",
         Failure::null_value,
         equals({{"biographyHtml", "<p>Hi</p>"}})},
        {"upload_profile_image",
         [](C& c) { return answer(c.upload_profile_image(7, "\x89PNG", "image/png")); }, "POST",
         api + "/image/user/7", true, Sent::multipart, nullptr, "upload profile image 7", "",
         Failure::null_value, has("url")},
        {"delete_profile_image", [](C& c) { return answer(c.delete_profile_image(7)); }, "DELETE",
         api + "/image/user/7", true, Sent::nothing, nullptr, "delete profile image 7", "",
         Failure::false_flag, equals(true)},
        {"get_society", [](C& c) { return answer(c.get_society("Iron Wolves")); }, "GET",
         api + "/societies/Iron~Wolves", true, Sent::nothing, nullptr, "get society 'Iron Wolves'", "",
         Failure::null_value, equals(fixture("site/societies")["Iron Wolves"])},
        {"update_society",
         [](C& c) {
             // Text and a flag together: the flag has to stay a Json boolean on its way out and
             // back.
             return answer(
                 c.update_society("Iron Wolves", {{"description", "New"}, {"discordPublic", true}}));
         },
         "PATCH",
         api + "/societies/Iron~Wolves",
         true,
         Sent::json,
         {{"description", "New"}, {"discordPublic", true}},
         "update society 'Iron Wolves'",
         "",
         Failure::null_value,
         equals({{"description", "New"}, {"discordPublic", true}})},
        {"handle_join_request",
         [](C& c) { return answer(c.handle_join_request(12, "approve")); },
         "PATCH",
         api + "/societies/requests/12",
         true,
         Sent::json,
         {{"action", "approve"}},
         "approve join request 12",
         "",
         Failure::null_value,
         equals({{"id", "12"}, {"status", "approved"}})},
    };
}

// The outcome a row must have when the service refuses, in the form outcome_of() gives, so a
// thrown error and a returned value compare alike. It knows just the two statuses used below:
// anything but 500 gets the text of a 403.
Json failure_value(const Row& row, int status) {
    const std::string text = status == 500 ? "500 Internal Server Error" : "403 Forbidden";
    switch (row.failure) {
        case Failure::null_value:
            return nullptr;
        case Failure::false_flag:
            return false;
        case Failure::empty_list:
            return Json::array();
        case Failure::server_error:
            // With 500 the error is thrown; with 403 the condition is false and the call answers
            // null, as sending the batch again would not help. Json is spelled out for the null so
            // that both branches have one type.
            return status >= 500 ? test::raised("ServerError", text) : Json(nullptr);
        // Here the caller gets the whole refusal, on a 500 and a 403 alike: the text, the status
        // and the body of the reply.
        case Failure::status_error: {
            Json out = test::raised("HttpStatusError", text);
            out["status"] = status;
            // The body is compared as raw text, so it must match the compact form in which the
            // fault's Json is sent, without spaces.
            out["body"] = status == 500 ? R"({"error":"boom"})" : R"({"error":"no"})";
            return out;
        }
    }
    // The cases above all return; this line is reached only by a value outside the enum. A new
    // enumerator needs its own case, or it would pass for `null_value`.
    return nullptr;
}

// Adds nothing of its own and gives the suite its name; the fake, the settings and the log capture
// come from the base.
class SiteApiContractTest : public test::FakeServiceTest {};

// Takes each row through three calls: undisturbed, answered 500, answered 403. Each call gets a
// client of its own, so nothing a client remembers about a refusal reaches the next one. The log
// lines of all rows are kept for a last check on the token.
TEST_F(SiteApiContractTest, EveryOperation) {
    const auto table = rows();
    // Guards against a row that is lost unnoticed. Adding or removing an operation means changing
    // this number too.
    ASSERT_EQ(table.size(), 51u);
    // Jane Doe (user 7) owns the profile, the picture and the society the rows change.
    fake_.add_token(test::kTestToken, fake::all_scopes(), "7");
    // Handed to the client for public operations as well; the missing header there shows that the
    // client leaves the token out by itself.
    test::FixedTokenSource tokens;
    std::vector<std::string> every_line;
    // Returns the lines logged since the last call and empties the log, so each stage sees only
    // its own. A copy goes to `every_line` first, since clearing would lose the lines for the
    // final check.
    auto take_lines = [&] {
        auto lines = log_.lines_starting("[Vardant.API] ");
        every_line.insert(every_line.end(), lines.begin(), lines.end());
        log_.clear();
        return lines;
    };
    for (const auto& row : table) {
        // Puts the row's name into each failure message. An EXPECT that fails lets the remaining
        // rows run, while an ASSERT ends the whole test.
        SCOPED_TRACE(row.name);
        // Faults are matched by path without the query: "/api/news?limit=500" gives "/api/news".
        // Without a question mark find() returns npos and substr() keeps the whole target.
        const std::string path = row.target.substr(0, row.target.find('?'));

        // (a) The request as sent and the answer.
        fake_.clear_requests();
        {
            api::VardantClient client(config_, tokens);
            // An exception comes back as a value here, so an operation that throws by mistake
            // fails the predicate below and its text is printed.
            const Json outcome = test::outcome_of(row.call, client);
            EXPECT_TRUE(row.answer_ok(outcome)) << outcome.dump();
        }
        // One call means one request, with no retry and no lookup beforehand. It is an ASSERT
        // because front() on an empty list is undefined.
        ASSERT_EQ(fake_.requests().size(), 1u);
        const auto sent = fake_.requests().front();
        EXPECT_EQ(sent.method, row.method);
        EXPECT_EQ(sent.target, row.target);
        // The optional keeps a missing header apart from an empty one: for a public operation the
        // header must not exist at all.
        EXPECT_EQ(sent.header("Authorization"),
                  row.signed_in ? std::optional<std::string>(std::string("Bearer ") + test::kTestToken)
                                : std::nullopt);
        EXPECT_EQ(sent.header("Accept-Encoding"), "gzip, deflate");
        switch (row.sent) {
            // Holds for POST and DELETE too, for example bump_all_orders, which sends no body and
            // so may not announce a type.
            case Sent::nothing:
                EXPECT_EQ(sent.body, "");
                EXPECT_EQ(sent.header("Content-Type"), std::nullopt);
                break;
            case Sent::json:
            case Sent::gzip_json:
                EXPECT_EQ(sent.header("Content-Type"), "application/json");
                // Parsing works for `gzip_json` as well, which shows that the fake hands out the
                // body already unpacked while keeping the Content-Encoding header.
                EXPECT_EQ(Json::parse(sent.body), row.body);
                // Plain Json must not carry the header at all, or the service would try to unpack
                // text.
                EXPECT_EQ(sent.header("Content-Encoding"),
                          row.sent == Sent::gzip_json ? std::optional<std::string>("gzip") : std::nullopt);
                // Non-ASCII letters have to be sent as escapes. The cast matters where char is
                // signed: the first UTF-8 byte of "Ü" is 0xC3, which would be -61 and pass as less
                // than 0x80; as unsigned it is 195 and is caught.
                EXPECT_TRUE(std::all_of(sent.body.begin(), sent.body.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
                break;
            case Sent::multipart:
                // The part is read by index below, so the count has to hold first.
                ASSERT_EQ(sent.parts.size(), 1u);
                EXPECT_EQ(sent.parts[0].content_type, "image/png");
                break;
        }
        // A call that succeeds logs nothing. This also empties the log before the next stage.
        EXPECT_TRUE(take_lines().empty());

        // (b) A 500 with a service error text.
        fake_.add_fault(Fault::reply(row.method, path, 500, {{"error", "boom"}}));
        {
            api::VardantClient client(config_, tokens);
            EXPECT_EQ(test::outcome_of(row.call, client), failure_value(row, 500));
        }
        // Stays empty for the uploads that throw on a 500: the error reaches the caller, who can
        // report it, and the client writes no line itself.
        std::vector<std::string> expected_lines;
        if (!row.action.empty() && row.failure != Failure::server_error) {
            // For get_skills this gives "[Vardant.API] Failed to get skills: 500 Internal Server
            // Error — boom". Operations of the kind `status_error` log this line and throw as
            // well.
            expected_lines = {"[Vardant.API] Failed to " + row.action + ": 500 Internal Server Error — boom"};
        } else if (!row.own_line.empty()) {
            // The operations with their own wording end after the status, without the service's
            // "boom".
            expected_lines = {row.own_line};
        }
        // Compares the whole list, so a line logged twice fails as much as a missing one.
        EXPECT_EQ(take_lines(), expected_lines);

        // (c) A 403 on a fresh client with a bus.
        fake_.add_fault(Fault::reply(row.method, path, 403, {{"error", "no"}}));
        EventBus bus;
        // Declared before the subscription, whose handler refers to it. Locals are destroyed in
        // reverse order, so the handler is gone before this list and the bus are.
        std::vector<std::string> events;
        Subscription subscription(
            bus, api::api_scope_error_event,
            [&](const api::ApiScopeErrorEvent& refused) { events.push_back(refused.endpoint); });
        {
            // The event is published once per client, so a client that had already met a 403 in an
            // earlier row would stay silent here.
            api::VardantClient client(config_, tokens, &bus);
            EXPECT_EQ(test::outcome_of(row.call, client), failure_value(row, 403));
        }
        // One event that carries the action, also for the uploads; operations that log in their
        // own words publish none.
        EXPECT_EQ(events,
                  row.action.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.action});
        // The wording on a 403 is not compared here. The call is still needed: it empties the log,
        // or the next row would fail its check for silence, and it keeps the lines for the token
        // check.
        take_lines();
    }
    // Without a single line the loop below would pass without having checked anything.
    ASSERT_FALSE(every_line.empty());
    for (const auto& line : every_line) EXPECT_EQ(line.find(test::kTestToken), std::string::npos) << line;
}

}  // namespace
}  // namespace vardant
