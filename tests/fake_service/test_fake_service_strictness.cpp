// The fake service refuses what the real one would, so a client fault shows.
#include <gtest/gtest.h>

#include "client/api/gzip.h"
#include "client/api/http_client.h"
#include "client/core/logger.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/scoped_home.h"

using namespace vardant::api;

namespace vardant::fake {
namespace {

using api::HttpBody;
using api::HttpMethod;

// GoogleTest builds a new fixture object for each TEST_F, so the tokens, faults and recorded
// requests one test leaves in its fake do not reach the next test. Requests within one test do
// share the fake.
class FakeServiceStrictnessTest : public ::testing::Test {
protected:
    FakeServiceStrictnessTest() {
        // The service runs before any test body starts, so send() can take its base address from
        // site_base().
        fake_.start();
        // Added without a scope list, this token still gets through to routes of different scopes
        // below: skills, preferences, market, uploads and pictures.
        fake_.add_token("good");
        // Holds one scope, which gives both sides of the scope check: reading a profile answers
        // 200, while reading the skills answers 403 and not 401, because the token itself is live.
        fake_.add_token("profile-only", {"profile:read"});
        fake_.add_token("expired");
        // The token has to be known before it can expire. It then gets the same 401 "unauthorized"
        // as the token "nobody", which was never added.
        fake_.expire_token("expired");
    }
    // A fresh client per request: a refused body may leave the connection unusable.
    api::HttpResponse send(HttpMethod method, const std::string& target,
                           std::optional<std::string> token = {}, HttpBody body = {}) {
        api::HttpClient client;
        api::HttpRequest request;
        request.method = method;
        request.url = fake_.site_base() + target;
        request.timeout = std::chrono::seconds(10);
        request.body = std::move(body);
        // Without a token the header is left out altogether, which is what a public route needs:
        // "/pub/weapons" answers 400 as soon as a token comes with it.
        if (token) request.headers = {{"Authorization", "Bearer " + *token}};
        auto result = client.send(request);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a response. The failure is recorded here with the target, and the caller goes on with a
        // default response.
        EXPECT_TRUE(result.has_response()) << target;
        return result.has_response() ? result.response() : api::HttpResponse{};
    }

    // Declared before the fake, so it is set up first and torn down last; the service lives wholly
    // within the scoped home.
    test::ScopedHome home_;
    FakeService fake_;
};

// One request and the answer it must get. The rows are brace-initialised by position, so a new or
// moved field means changing every row of the table.
struct Case {
    std::string name;
    HttpMethod method;
    std::string target;
    // nullopt sends no Authorization header, which is a different case from sending a token the
    // service does not know.
    std::optional<std::string> token;
    HttpBody body;
    int status;
    std::string error;  // empty: not checked
};

// Most rows break a single rule in an otherwise acceptable request, so the status points at that
// rule. Accepted neighbours mark the border: "Odd%2FName" is one path segment and finds its route
// with 200, while "Odd/Name" is two segments and gets 404.
TEST_F(FakeServiceStrictnessTest, RefusesWhatTheServiceWould) {
    // Sends the text exactly as written, so a row can hold malformed JSON such as "{" or a member
    // of the wrong type.
    const auto json = [](const std::string& text) { return HttpBody::raw(text, "application/json"); };
    // The numbers in the order and trade rows are chosen to cross one limit at a time: a
    // min_quantity of 3 against a quantity of 2, or 2 units asked of offer 71. The wrong-side row
    // asks for 1 unit of that same offer, so the side alone is at fault.
    const std::vector<Case> cases = {
        {"public route with a token", HttpMethod::get, "/pub/weapons", "good", {}, 400, ""},
        {"public site route with a token", HttpMethod::get, "/api/news?limit=1", "good", {}, 400, ""},
        {"no token", HttpMethod::get, "/api/tools/skills", std::nullopt, {}, 401, "unauthorized"},
        {"unknown token", HttpMethod::get, "/api/tools/skills", "nobody", {}, 401, "unauthorized"},
        {"expired token", HttpMethod::get, "/api/tools/skills", "expired", {}, 401, "unauthorized"},
        {"missing scope",
         HttpMethod::get,
         "/api/tools/skills",
         "profile-only",
         {},
         403,
         "insufficient_scope"},
        {"scope held", HttpMethod::get, "/api/users/profiles/Jane~Doe", "profile-only", {}, 200, ""},
        {"wrong content type", HttpMethod::put, "/api/users/preferences", "good",
         HttpBody::raw(R"({"key":"k","data":1})", "text/plain"), 415, ""},
        {"body not JSON", HttpMethod::put, "/api/users/preferences", "good", json("{"), 400, ""},
        {"unknown member", HttpMethod::put, "/api/users/preferences", "good",
         json(R"({"key":"k","data":1,"extra":2})"), 400, "unknown member extra"},
        {"missing member", HttpMethod::put, "/api/users/preferences", "good", json(R"({"key":"k"})"), 400,
         "missing member data"},
        {"member of the wrong type", HttpMethod::put, "/api/users/preferences", "good",
         json(R"({"key":5,"data":1})"), 400, ""},
        {"target id as a number", HttpMethod::post, "/api/market/trade-requests", "good",
         json(R"({"target_id":42,"planet":null,"items":[]})"), 400, ""},
        {"unknown query parameter", HttpMethod::get, "/pub/weapons?page=1", std::nullopt, {}, 400, ""},
        {"integer that is none",
         HttpMethod::get,
         "/pub/tiers?ItemId=abc&IsArmorSet=0",
         std::nullopt,
         {},
         400,
         ""},
        {"missing query parameter", HttpMethod::get, "/pub/areas", std::nullopt, {}, 400, ""},
        {"wrong method", HttpMethod::del, "/pub/weapons", std::nullopt, {}, 405, "method not allowed"},
        {"unknown path", HttpMethod::get, "/pub/nothing", std::nullopt, {}, 404, "not found"},
        {"body on a body-less route", HttpMethod::post, "/api/notifications/read-all", "good", json("{}"),
         400, ""},
        {"body on a GET", HttpMethod::get, "/pub/weapons", std::nullopt, json("[]"), 400, ""},
        {"upload not compressed", HttpMethod::post, "/api/ingestion/globals", "good",
         json(R"({"globals":[]})"), 415, ""},
        {"upload compressed and ASCII", HttpMethod::post, "/api/ingestion/globals", "good",
         HttpBody::gzip_json(vardant::Json::parse(R"({"globals":[{"player":"J\u00e4ne"}]})")), 200, ""},
        {"upload not ASCII", HttpMethod::post, "/api/ingestion/globals", "good",
         [] {
             // Compressed by hand because the body must carry the raw UTF-8 bytes C3 A4. The row
             // above passes the same name through gzip_json and is accepted as ASCII, so that
             // helper cannot produce this case. Each hex escape ends where it should, since
             // neither a backslash nor "n" is a hex digit.
             auto body = HttpBody::raw(api::gzip_compress("{\"globals\":[{\"player\":\"J\xc3\xa4ne\"}]}"),
                                       "application/json");
             // Without this the request would be refused as uncompressed with 415, as in the
             // earlier upload row, before showing the ASCII rule.
             body.content_encoding = "gzip";
             return body;
         }(),
         400, "the body must be ASCII"},
        {"multipart part misnamed", HttpMethod::post, "/api/image/user/7", "good",
         HttpBody::multipart({"file", "profile", "image/png", "png"}), 400, ""},
        {"multipart part not an image", HttpMethod::post, "/api/image/user/7", "good",
         HttpBody::multipart({"image", "profile", "text/plain", "png"}), 400, ""},
        {"%2F stays inside its segment",
         HttpMethod::get,
         "/api/users/profiles/Odd%2FName",
         "good",
         {},
         200,
         ""},
        {"a real slash is another segment",
         HttpMethod::get,
         "/api/users/profiles/Odd/Name",
         "good",
         {},
         404,
         "not found"},
        {"non-integer markup id", HttpMethod::del, "/api/users/inventory/markups/abc", "good", {}, 400, ""},
        {"order for any planet", HttpMethod::post, "/api/market/exchange/orders", "good",
         json(R"({"type":"SELL","item_id":101,"markup":110.0,"quantity":1,"planet":null,"details":null})"),
         201, ""},
        {"order details of the wrong kind", HttpMethod::post, "/api/market/exchange/orders", "good",
         json(R"({"type":"SELL","item_id":101,"markup":110.0,"quantity":1,"planet":null,"details":"x"})"),
         400, "details must be an object or null"},
        {"order of no unit", HttpMethod::post, "/api/market/exchange/orders", "good",
         json(R"({"type":"SELL","item_id":101,"markup":110.0,"quantity":0,"planet":null,"details":null})"),
         400, "quantity must be at least 1"},
        {"minimum above the quantity", HttpMethod::put, "/api/market/exchange/orders/71", "good",
         json(R"({"markup":110.0,"quantity":2,"planet":null,"details":null,"min_quantity":3})"), 400,
         "min_quantity must not exceed quantity"},
        {"order of an item not on the exchange", HttpMethod::post, "/api/market/exchange/orders", "good",
         json(R"({"type":"BUY","item_id":999,"markup":110.0,"quantity":1,"planet":null,"details":null})"),
         404, "item not found"},
        {"closing an unknown order",
         HttpMethod::del,
         "/api/market/exchange/orders/31337",
         "good",
         {},
         404,
         "order not found"},
        {"trade for an unknown offer", HttpMethod::post, "/api/market/trade-requests", "good",
         json(
             R"({"target_id":"7","planet":null,"items":[{"offer_id":99,"item_id":101,"quantity":1,"side":"SELL"}]})"),
         404, "offer not found"},
        {"trade on the wrong side", HttpMethod::post, "/api/market/trade-requests", "good",
         json(
             R"({"target_id":"7","planet":null,"items":[{"offer_id":71,"item_id":101,"quantity":1,"side":"BUY"}]})"),
         400, "side does not match the offer"},
        {"trade beyond the offer", HttpMethod::post, "/api/market/trade-requests", "good",
         json(
             R"({"target_id":"7","planet":null,"items":[{"offer_id":71,"item_id":101,"quantity":2,"side":"SELL"}]})"),
         400, "quantity out of the offer's range"},
    };
    // The rows run in order against the same fake, so an accepted write, such as the order
    // answered with 201, comes before the rows below it.
    for (const auto& c : cases) {
        // Names the row in a failure message. The checks are EXPECTs, so a failing row does not
        // stop the ones after it.
        SCOPED_TRACE(c.name);
        const auto response = send(c.method, c.target, c.token, c.body);
        EXPECT_EQ(response.status, c.status) << response.body;
        // The body is parsed only when the row names an error text, so the other rows make no
        // demand on its form.
        if (!c.error.empty()) {
            EXPECT_EQ(vardant::Json::parse(response.body)["error"], c.error);
        }
    }
}

// Drives the fake over HTTP instead of through its C++ methods, then checks each change by its
// effect on ordinary requests.
TEST_F(FakeServiceStrictnessTest, ControlRoutesDriveTheFake) {
    const auto json = [](const std::string& text) { return HttpBody::raw(text, "application/json"); };
    EXPECT_EQ(send(HttpMethod::post, "/__fake/tokens", std::nullopt,
                   json(R"({"token":"t2","scopes":["skills:read"]})"))
                  .status,
              204);
    // The same request is sent before and after the expiry, so the change from 200 to 401 can only
    // come from the control call.
    EXPECT_EQ(send(HttpMethod::get, "/api/tools/skills", "t2").status, 200);
    EXPECT_EQ(send(HttpMethod::post, "/__fake/tokens/t2/expire").status, 204);
    EXPECT_EQ(send(HttpMethod::get, "/api/tools/skills", "t2").status, 401);
    // Removing a token outright ends in the same 401 as expiring it.
    EXPECT_EQ(send(HttpMethod::del, "/__fake/tokens/good").status, 204);
    EXPECT_EQ(send(HttpMethod::get, "/api/tools/skills", "good").status, 401);

    // The fault replaces the answer to a matching method and path for "times" requests. With 2,
    // the first two reads get 429 and the third gets the normal 200 again.
    EXPECT_EQ(
        send(
            HttpMethod::post, "/__fake/faults", std::nullopt,
            json(R"({"method":"GET","path":"/pub/weapons","status":429,"body":{"retryAfter":30},"times":2})"))
            .status,
        204);
    EXPECT_EQ(send(HttpMethod::get, "/pub/weapons").status, 429);
    EXPECT_EQ(send(HttpMethod::get, "/pub/weapons").status, 429);
    EXPECT_EQ(send(HttpMethod::get, "/pub/weapons").status, 200);

    const auto log = vardant::Json::parse(send(HttpMethod::get, "/__fake/requests").body);
    // The six are three reads of the skills and three of the weapons, so refused and faulted
    // requests are recorded as well. Another ordinary request added above changes this count.
    ASSERT_EQ(log.size(), 6u);  // control routes are not recorded
    // The log runs oldest first; the other way round, "/pub/weapons" would stand here.
    EXPECT_EQ(log[0]["target"], "/api/tools/skills");
    EXPECT_EQ(send(HttpMethod::del, "/__fake/requests").status, 204);
    // Read directly from the object, which also shows that the clearing request did not record
    // itself.
    EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace vardant::fake
