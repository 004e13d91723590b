// How the site client fails: status rules, the errors it passes on, the
// one-time scope event, log lines, and what it must never send.
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/api/api_events.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "tests/api/api_test_support.h"
#include "tests/api/site_api_cases.h"

using namespace vardant::api;

namespace vardant {
namespace {

using fake::Fault;
using test::answer;
using test::raised;

// Holds what the clients of a test share: token source, time limits and a bus whose scope events
// are recorded. Tests adjust these members, then ask for a client.
class SiteApiErrorsTest : public test::FakeServiceTest {
protected:
    SiteApiErrorsTest() {
        // The handler keeps only the name of the refused action and reaches `events_` through
        // `this`, so the subscription may not outlive the object.
        subscription_ = Subscription(bus_, api_scope_error_event, [this](const ApiScopeErrorEvent& refused) {
            events_.push_back(refused.endpoint);
        });
        // Long enough for a loaded machine; the time-out case sets its own.
        timeouts_.standard = timeouts_.extended = timeouts_.long_transfer = std::chrono::seconds(10);
    }
    // The limits are handed over here, so a test that needs other ones changes `timeouts_` before
    // calling this. Each client comes with its scope event still unspent.
    std::unique_ptr<VardantClient> make_client() {
        return std::make_unique<VardantClient>(config_, tokens_, &bus_, timeouts_);
    }
    // Returns all client lines since the log was last cleared and does not clear it, so calling it
    // twice gives the same lines again.
    std::vector<std::string> api_lines() const { return log_.lines_starting("[Vardant.API] "); }

    // Lets a test swap or remove the token and counts how often a client asked for one.
    test::FixedTokenSource tokens_;
    SiteTimeouts timeouts_;
    EventBus bus_;
    std::vector<std::string> events_;
    // Declared last so that it is destroyed first: members go in reverse order, and the handler
    // must be gone before `events_` and `bus_`.
    Subscription subscription_;
};

// One situation and its full result. Cases are filled by position, so the order of the fields
// matters.
struct ErrorCase {
    std::string name;
    // All are registered before the call; a case that makes two requests lists one for each path.
    std::vector<Fault> faults;
    std::function<Json(VardantClient&)> call;
    // Either the returned value or, for an exception, the object that raised() builds.
    Json outcome;
    // Complete and in order; an empty list means that the client may log nothing.
    std::vector<std::string> lines;
    std::vector<std::string> events;
};

// Runs each case on a new client with faults, log and events emptied first, then compares outcome,
// log lines and events.
TEST_F(SiteApiErrorsTest, FailureTable) {
    using C = VardantClient;
    const Json order = {{"type", "BUY"}, {"item_id", 101},      {"markup", 99.0},
                        {"quantity", 1}, {"planet", "Calypso"}, {"details", nullptr}};
    // The expected form of an error that passes the service's reply on: its text, status and
    // unparsed body.
    const auto status_error = [](int status, const std::string& text, const std::string& body) {
        Json out = raised("HttpStatusError", text);
        out["status"] = status;
        out["body"] = body;
        return out;
    };
    // Text and number must agree: 30 gives "Rate limited, retry after 30s" and a `retry_after` of
    // 30.
    const auto rate_limited = [](int seconds) {
        Json out = raised("RateLimitError", "Rate limited, retry after " + std::to_string(seconds) + "s");
        out["retry_after"] = seconds;
        return out;
    };
    // The names are more than labels: the loop below recognises one case by its name, so renaming
    // that one means changing both places.
    const std::vector<ErrorCase> cases = {
        {"two 403s publish once, with the first action",
         {Fault::reply("GET", "/api/tools/skills", 403, {{"error", "insufficient_scope"}}),
          Fault::reply("GET", "/api/users/inventory", 403, {{"error", "insufficient_scope"}})},
         [](C& c) {
             // Elements in braces are evaluated from left to right, so get_skills is sure to be
             // refused first and its action is the one published.
             return Json::array({answer(c.get_skills()), answer(c.get_inventory())});
         },
         Json::array({nullptr, nullptr}),
         {"[Vardant.API] Failed to get skills: 403 Forbidden — insufficient_scope",
          "[Vardant.API] Failed to get inventory: 403 Forbidden — insufficient_scope"},
         {"get skills"}},
        {"a public operation's 403 counts too",
         {Fault::reply("GET", "/api/market/exchange/orders/item/5", 403, {{"error", "x"}})},
         [](C& c) { return answer(c.get_item_orders(5)); },
         nullptr,
         {"[Vardant.API] Failed to get item orders 5: 403 Forbidden — x"},
         {"get item orders 5"}},
        {"the exchange catalogue's 403 publishes nothing",
         {Fault::reply("GET", "/api/market/exchange", 403, {{"error", "x"}})},
         [](C& c) { return answer(c.get_exchange_items()); },
         Json::array(),
         {"[Vardant.API] Failed to fetch exchange items: 403 Forbidden"},
         {}},
        {"429 with retryAfter raises RateLimitError",
         {Fault::reply("GET", "/api/market/exchange/orders", 429, {{"retryAfter", 30}})},
         [](C& c) { return answer(c.get_my_orders()); },
         rate_limited(30),
         {},
         {}},
        {"429 with an empty body waits 60 s",
         {Fault::reply_text("DELETE", "/api/market/exchange/orders/71", 429, "", "text/plain")},
         [](C& c) { return answer(c.close_order(71)); },
         rate_limited(60),
         {},
         {}},
        {"cancel_trade_request knows no rate limit",
         {Fault::reply("POST", "/api/market/trade-requests/41/cancel", 429, {{"retryAfter", 30}})},
         [](C& c) { return answer(c.cancel_trade_request(41)); },
         false,
         {"[Vardant.API] Failed to cancel trade request 41: 429 Too Many Requests — "},
         {}},
        {"create_trade_request passes a 429 on as a status error",
         {Fault::reply("POST", "/api/market/trade-requests", 429, {{"retryAfter", 30}})},
         [](C& c) { return answer(c.create_trade_request(8, std::nullopt, Json::array())); },
         status_error(429, "429 Too Many Requests", R"({"retryAfter":30})"),
         {"[Vardant.API] Failed to create trade request: 429 Too Many Requests — "},
         {}},
        {"an upload answered 503 raises ServerError",
         {Fault::reply("POST", "/api/ingestion/globals", 503, {{"error", "busy"}})},
         [](C& c) { return answer(c.ingest_globals(Json::array())); },
         raised("ServerError", "503 Service Unavailable"),
         {},
         {}},
        {"an upload answered 400 is refused for good",
         {Fault::reply("POST", "/api/ingestion/trade", 400, {{"error", "bad batch"}})},
         [](C& c) { return answer(c.ingest_trades(Json::array())); },
         nullptr,
         {"[Vardant.API] Failed to ingest trades: 400 Bad Request — bad batch"},
         {}},
        {"an upload on a dropped connection raises ServerError",
         {Fault::dropped("POST", "/api/ingestion/globals", Fault::Drop::before_headers)},
         [](C& c) {
             // The inner outcome_of() catches the error so that only its kind can be compared; the
             // message comes from the transport and is not fixed.
             const Json outcome =
                 test::outcome_of([](C& inner) { return answer(inner.ingest_globals({})); }, c);
             return Json(outcome.value("raised", ""));
         },
         "ServerError",
         {},
         {}},
        {"create_order logs the service's reason, then passes the error on",
         {Fault::reply("POST", "/api/market/exchange/orders", 400, {{"error", "Markup too low"}})},
         [order](C& c) { return answer(c.create_order(order)); },
         status_error(400, "400 Bad Request", R"({"error":"Markup too low"})"),
         {"[Vardant.API] Failed to create order: 400 Bad Request — Markup too low"},
         {}},
        {"a body that is not JSON is an ordinary failure",
         {Fault::reply_text("GET", "/api/tools/skills", 200, "<html>maintenance</html>")},
         [](C& c) { return answer(c.get_skills()); },
         nullptr,
         {"[Vardant.API] Failed to get skills: the response is not valid JSON"},
         {}},
        {"a list read as it arrives keeps the status rules",
         {Fault::reply("GET", "/api/market/exchange/orders", 429, {{"retryAfter", 30}})},
         [](C& c) { return answer(c.get_my_orders([](Json&&) {})); },
         rate_limited(30),
         {},
         {}},
        {"a list that stops being JSON part way is an ordinary failure",
         {Fault::reply_text("GET", "/api/market/exchange/orders", 200, R"([{"id": 1}, x, {"id": 2}])",
                            "application/json")},
         [](C& c) {
             // The element before the fault was handed over: a failed call's elements are dropped.
             Json read = Json::array();
             // Elements are handed over one by one while the reply is read. With `[{"id": 1}, x,
             // {"id": 2}]` the first arrives, the reader stops at the `x`, and the third never
             // comes.
             const auto outcome =
                 c.get_my_orders([&read](Json&& order) { read.push_back(std::move(order)); });
             // Returns both sides: null for the call that failed and the one element handed over
             // before it did. A caller therefore has to drop what it collected when the call
             // answers nothing.
             return Json::array({answer(outcome), read});
         },
         Json::array({nullptr, Json::array({Json{{"id", 1}}})}),
         {"[Vardant.API] Failed to get my orders: the response is not valid JSON"},
         {}},
        {"what the receiver of a list throws leaves the call",
         {Fault::reply("GET", "/api/users/inventory", 200, Json::array({1, 2}))},
         [](C& c) {
             // Caught inside the case to show that the receiver's own exception comes through with
             // its type and text, and is neither logged nor turned into a failed call.
             try {
                 c.get_inventory([](Json&&) { throw std::runtime_error("no room"); });
                 // Reached only if the client swallowed the exception, and then it differs from
                 // the expected outcome.
                 return Json("returned");
             } catch (const std::runtime_error& error) {
                 return raised("runtime_error", error.what());
             }
         },
         raised("runtime_error", "no room"),
         {},
         {}},
        {"an error body that is not JSON gets no service text",
         {Fault::reply_text("GET", "/api/tools/skills", 502, "<html>bad gateway</html>")},
         [](C& c) { return answer(c.get_skills()); },
         nullptr,
         {"[Vardant.API] Failed to get skills: 502 Bad Gateway"},
         {}},
        {"a service text with a line break stays on one line",
         {Fault::reply("GET", "/api/tools/skills", 500, {{"error", "bad\nline"}})},
         [](C& c) { return answer(c.get_skills()); },
         nullptr,
         {"[Vardant.API] Failed to get skills: 500 Internal Server Error — bad\\x0aline"},
         {}},
        {"an unknown player is no error",
         {Fault::reply("GET", "/api/globals/player/Nobody", 404, {{"error", "not found"}})},
         [](C& c) { return answer(c.get_player_globals("Nobody")); },
         nullptr,
         {},
         {}},
        {"a player lookup that fails is logged",
         {Fault::reply("GET", "/api/globals/player/Jane~Doe", 500, {{"error", "boom"}})},
         [](C& c) { return answer(c.get_player_globals("Jane Doe")); },
         nullptr,
         {"[Vardant.API] Failed to fetch globals for Jane Doe: 500 Internal Server Error — boom"},
         {}},
        {"streams without creators answer an empty list",
         {Fault::reply("GET", "/api/streams", 200, {{"live", 0}})},
         [](C& c) { return answer(c.get_streams()); },
         Json::array(),
         {},
         {}},
        {"streams whose body is no object fail",
         {Fault::reply("GET", "/api/streams", 200, Json::array())},
         [](C& c) { return answer(c.get_streams()); },
         nullptr,
         {"[Vardant.API] Failed to get streams: the response is not a JSON object"},
         {}},
        {"the exchange tree is flattened in order",
         {Fault::reply("GET", "/api/market/exchange", 200,
                       {{"weapons", {{"melee", {{{"n", "A"}}, {{"n", "B"}}}}}}, {"tools", {{{"n", "C"}}}}})},
         [](C& c) { return answer(c.get_exchange_items()); },
         Json::array({{{"n", "A"}}, {{"n", "B"}}, {{"n", "C"}}}),
         {},
         {}},
        {"the exchange catalogue on a network failure is an empty list",
         {Fault::dropped("GET", "/api/market/exchange", Fault::Drop::after_body_bytes, 20)},
         [](C& c) { return Json(c.get_exchange_items().size()); },
         0,
         {},
         {}},
        {"news fail to an empty list, an article to nothing",
         {Fault::reply("GET", "/api/news", 503, nullptr), Fault::reply("GET", "/api/news/1", 503, nullptr)},
         [](C& c) {
             // Left to right again, which fixes the order of the two log lines. The list falls
             // back to an empty array, the single article to null.
             return Json::array({answer(c.get_news()), answer(c.get_news_article(1))});
         },
         Json::array({Json::array(), nullptr}),
         {"[Vardant.API] Failed to get news: 503 Service Unavailable",
          "[Vardant.API] Failed to get news article 1: 503 Service Unavailable"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fault that a case did not use up would otherwise answer a later one; several cases
        // share the path /api/tools/skills.
        fake_.clear_faults();
        log_.clear();
        events_.clear();
        for (const auto& fault : c.faults) fake_.add_fault(fault);
        // A new client per case, because the scope event comes once per client: the second case
        // expects one although the first has already had its own.
        auto client = make_client();
        Json outcome = test::outcome_of(c.call, *client);
        // Transport texts are libcurl's; only their presence is fixed.
        std::vector<std::string> lines = api_lines();
        // This case lists no lines, since the end of the message varies. The line is checked by
        // its beginning and then removed, so that the general comparison below still holds.
        if (c.name == "the exchange catalogue on a network failure is an empty list") {
            ASSERT_EQ(lines.size(), 1u);
            // rfind() with position 0 looks at the start only, so this tests for a prefix.
            EXPECT_EQ(lines[0].rfind("[Vardant.API] Failed to fetch exchange items: ", 0), 0u);
            lines.clear();
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(events_, c.events);
    }
}

// A time-out counts as a fault on the service's side that may pass, so the upload throws, as on a
// 503, and writes no log line.
TEST_F(SiteApiErrorsTest, UploadThatTimesOutRaisesServerError) {
    fake_.add_fault(Fault::delayed("POST", "/api/ingestion/globals", std::chrono::seconds(60)));
    // Uploads run under the extended limit: one second runs out long before the fake's sixty. It
    // must be set before make_client() is called.
    timeouts_.extended = std::chrono::seconds(1);
    const Json outcome =
        test::outcome_of([](VardantClient& c) { return answer(c.ingest_globals({})); }, *make_client());
    EXPECT_EQ(outcome.value("raised", ""), "ServerError");
    // Looks for two words only, as the rest of the message is not fixed.
    EXPECT_NE(outcome.value("what", "").find("too slow"), std::string::npos) << outcome.dump();
    EXPECT_TRUE(api_lines().empty());
}

// A 401 is not a 403: the call answers false and logs a line, but no scope event is published.
TEST_F(SiteApiErrorsTest, UnauthorizedIsAnOrdinaryFailure) {
    tokens_.set_token("unknown-token");
    EXPECT_FALSE(make_client()->delete_loadout(1));
    EXPECT_EQ(api_lines(), std::vector<std::string>{
                               "[Vardant.API] Failed to delete loadout 1: 401 Unauthorized — unauthorized"});
    EXPECT_TRUE(events_.empty());
    // Asked once: the client does not fetch the token again to retry after the refusal.
    EXPECT_EQ(tokens_.times_asked(), 1);
}

// A missing token does not stop the call. The request goes out without the header, and it is the
// service that refuses it.
TEST_F(SiteApiErrorsTest, WithoutATokenNoAuthorizationIsSent) {
    tokens_.set_token(std::nullopt);
    EXPECT_EQ(make_client()->get_profile("Jane Doe"), std::nullopt);
    ASSERT_EQ(fake_.requests().size(), 1u);
    EXPECT_EQ(fake_.requests()[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(api_lines(),
              std::vector<std::string>{
                  "[Vardant.API] Failed to get profile 'Jane Doe': 401 Unauthorized — unauthorized"});
}

// Names and ids from outside must stay a single segment of the path. A space turns into `~`, while
// `/`, `?` and `#` are percent-encoded, so none of them can start a new segment, a query or a
// fragment.
TEST_F(SiteApiErrorsTest, OutsideTextNeverChangesTheAddress) {
    auto client = make_client();
    client->get_profile("Jane Doe");
    client->get_profile("a/b");
    client->get_profile("Odd/Name");
    client->get_society("x?y#z");
    // The dots may stay as they are because the encoded slashes keep the whole text one segment.
    client->get_loadout("../share/ABC123");
    // Here the segment is nothing but dots, which address handling would normally resolve to the
    // parent path. Encoded as %2E%2E it stays an id.
    client->get_news_article("..");
    std::vector<std::string> targets;
    for (const auto& request : fake_.requests()) targets.push_back(request.target);
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/api/users/profiles/Jane~Doe", "/api/users/profiles/a%2Fb",
                                        "/api/users/profiles/Odd%2FName", "/api/societies/x%3Fy%23z",
                                        "/api/tools/loadout/..%2Fshare%2FABC123", "/api/news/%2E%2E"}));
    // The way back: the fake decodes %2F and finds the profile under its real name.
    EXPECT_EQ((*client->get_profile("Odd/Name"))["profile"]["id"], 9);
}

// A parameter that was not given must be absent from the query, rather than sent empty.
TEST_F(SiteApiErrorsTest, QueriesCarryOnlyWhatIsGiven) {
    auto client = make_client();
    client->get_skill_history(std::vector<std::string>{"Aim", "Anatomy"});
    client->get_skill_history();
    // An empty list and an empty text count as not given, so the target is the same as for the
    // call without arguments and has no question mark.
    client->get_skill_history(std::vector<std::string>{}, std::string(""), std::nullopt);
    // An exception to the bare address: without arguments this call still sends its default limit
    // of 200.
    client->get_globals();
    client->get_value_history();
    std::vector<std::string> targets;
    for (const auto& request : fake_.requests()) targets.push_back(request.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/api/tools/skills/history?skill=Aim&skill=Anatomy",
                                                 "/api/tools/skills/history", "/api/tools/skills/history",
                                                 "/api/globals?limit=200",
                                                 "/api/users/inventory/imports/value-history"}));
}

// 143,909 posts for a request of 500 once kept the dashboard busy for minutes.
TEST_F(SiteApiErrorsTest, ANewsReplyIsCutToTheCountAskedFor) {
    auto client = make_client();
    Json posts = Json::array();
    // The ids run from 1 to 7 in order, so the id of a post is also its place in the list.
    for (int id = 1; id <= 7; ++id) posts.push_back({{"id", id}, {"title", "Post " + std::to_string(id)}});
    // Fewer than there are, exactly as many, more than there are, and none. Asking for 9 of 7
    // gives 7, and 0 gives an empty array rather than all of them.
    const struct {
        int limit;
        size_t kept;
    } cases[] = {{5, 5}, {7, 7}, {9, 7}, {0, 0}};
    for (const auto& c : cases) {
        // The reply holds all seven posts whatever limit was asked for, so any cut is the client's
        // own work.
        fake_.add_fault(Fault::reply("GET", "/api/news", 200, posts));
        const Json answer = client->get_news(c.limit);
        ASSERT_TRUE(answer.is_array()) << c.limit;
        ASSERT_EQ(answer.size(), c.kept) << c.limit;
        // back() may not be called on an empty array, which is what a limit of 0 leaves.
        if (c.kept > 0) {
            // Shows that the posts are kept from the front: with a limit of 5 the last id is 5,
            // whereas keeping the final five would end with 7.
            EXPECT_EQ(answer.back()["id"], c.kept) << c.limit;
        }
    }
}

// The target may be given as a number or as Json and is sent as text in both cases: 42 as "42" and
// Json(43) as "43".
TEST_F(SiteApiErrorsTest, TradeRequestTargetIsAlwaysText) {
    auto client = make_client();
    ASSERT_TRUE(client->create_trade_request(42, std::nullopt, Json::array()));
    const Json body = Json::parse(fake_.requests().back().body);
    // A planet that was not given is sent as null, not left out.
    EXPECT_EQ(body, Json({{"target_id", "42"}, {"planet", nullptr}, {"items", Json::array()}}));
    client->create_trade_request(Json(43), std::string("Calypso"), Json::array());
    EXPECT_EQ(Json::parse(fake_.requests().back().body)["target_id"], "43");
}

// Both calls need a token and fail before one is used. The host ends in .invalid, a name reserved
// never to resolve.
TEST_F(SiteApiErrorsTest, NoCredentialsOverPlainHttpToAnotherHost) {
    config_.set_vardant_base_url("http://vardant.invalid");
    auto client = make_client();
    EXPECT_EQ(client->get_skills(), std::nullopt);
    EXPECT_FALSE(client->delete_loadout(1));
    // The refusal comes before the token source is asked, so the token is not even fetched.
    EXPECT_EQ(tokens_.times_asked(), 0);
    const auto lines = api_lines();
    // Two calls were refused on the same client, yet the notice appears once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "[Vardant.API] Not sending credentials over plain HTTP to http://vardant.invalid"),
              1);
    for (const auto& line : lines) EXPECT_EQ(line.find(test::kTestToken), std::string::npos);
}

TEST_F(SiteApiErrorsTest, BaseAddressIsReadPerCallWithoutItsTrailingSlash) {
    // Created before the address changes, so the calls below can succeed or fail only by the
    // address that is set at that moment.
    auto client = make_client();
    // Simply joined, the slash would give "//api/tools/skills"; the target checked below has a
    // single one.
    config_.set_vardant_base_url(fake_.site_base() + "/");
    EXPECT_TRUE(client->get_skills());
    EXPECT_EQ(fake_.requests().back().target, "/api/tools/skills");
    // Points away from the fake, so that the next call fails. An address kept from the earlier
    // call would have succeeded.
    config_.set_vardant_base_url("http://127.0.0.1:1");
    EXPECT_EQ(client->get_skills(), std::nullopt);
    // Still the one request from before: the second call did not reach the fake.
    EXPECT_EQ(fake_.requests().size(), 1u);
    // Compares addresses, so the client must refer to the very settings object it was given, not
    // to a copy.
    EXPECT_EQ(&client->settings(), &config_);
}

// close() has to end a call that is waiting for its reply and make later calls fail without
// sending anything.
TEST_F(SiteApiErrorsTest, CloseFailsCallsUnderWayAndLater) {
    fake_.add_fault(Fault::delayed("GET", "/api/tools/skills", std::chrono::seconds(60)));
    // Longer than the ten seconds allowed for the join below, so a call that ends in time was
    // ended by close() and not by its own limit.
    timeouts_.standard = std::chrono::seconds(30);
    // Shared with the worker, so the client stays alive until the thread has let go of it, even if
    // an ASSERT leaves the test early.
    auto client = std::shared_ptr<VardantClient>(make_client());
    // Starts with a value, so that finding it empty later proves that the call returned and its
    // result was stored.
    std::optional<Json> during = Json("unset");
    auto worker = start_thread("site-call", [client, &during] { during = client->get_skills(); });
    // Waits until the request has reached the fake. Without this, close() might come before the
    // call and only the later-call case would be tested.
    ASSERT_TRUE(fake_.wait_for_requests(1));
    client->close();
    // `during` is written by the worker, so it may be read only after the join.
    ASSERT_TRUE(worker.join_for(std::chrono::seconds(10)));
    EXPECT_EQ(during, std::nullopt);
    EXPECT_EQ(client->get_inventory(), std::nullopt);
    EXPECT_TRUE(log_.contains("[Vardant.API] Failed to get inventory: The HTTP client was closed"));
    // The inventory call after close() added no request.
    EXPECT_EQ(fake_.requests().size(), 1u);
}

// Eight threads make two refused calls each on one client; of the sixteen refusals just one may
// publish the event.
TEST_F(SiteApiErrorsTest, ScopeFlagIsSetOnceAcrossThreads) {
    // The pattern covers both paths used by the threads, so one fault is enough for all calls.
    fake_.add_fault(Fault::reply("", "/api/*", 403, {{"error", "insufficient_scope"}}, 0));
    auto client = std::shared_ptr<VardantClient>(make_client());
    std::vector<ThreadHandle> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread holds its own reference to the client through the captured pointer.
        threads.push_back(start_thread("scope-" + std::to_string(i), [client] {
            client->get_skills();
            client->get_preferences();
        }));
    }
    // All threads have to be finished before `events_` and the request count are read.
    for (auto& thread : threads) ASSERT_TRUE(thread.join_for(std::chrono::seconds(30)));
    EXPECT_EQ(events_.size(), 1u);
    // A refused scope does not count as being signed out.
    EXPECT_TRUE(client->is_authenticated());
    // Eight times two: the client goes on sending after the first refusal and does not block later
    // calls.
    EXPECT_EQ(fake_.requests().size(), 16u);
}

}  // namespace
}  // namespace vardant
