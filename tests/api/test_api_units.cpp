// The pure rules of the web-service layer: address encoding, where
// credentials may go, cache file names, retry times and catalogue flattening.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/api/api_errors.h"
#include "client/api/data_cache_files.h"
#include "client/api/exchange_catalogue.h"
#include "client/api/gzip.h"
#include "client/api/http_types.h"
#include "client/api/url_encoding.h"

using namespace vardant::api;

namespace vardant {
namespace {

using api::cache_file_name;

// Sends each input through all four encoders, because they differ in small ways: a space becomes
// %20 in path segments and query values, + in forms and ~ in names.
TEST(UrlEncoding, EncodesEachPieceByItsOwnRule) {
    struct Case {
        std::string input, segment, query, form, name;
    };
    // The ".." row guards path structure: as a whole segment, unescaped dots would mean the parent
    // folder, so the segment and name encoders escape them while query and form leave them. The
    // "Ünï" row shows that UTF-8 is escaped byte by byte, with Ü becoming %C3%9C.
    const Case cases[] = {
        {"Ark & Calypso", "Ark%20%26%20Calypso", "Ark%20%26%20Calypso", "Ark+%26+Calypso", "Ark~%26~Calypso"},
        {"a/b?c#d%e", "a%2Fb%3Fc%23d%25e", "a%2Fb%3Fc%23d%25e", "a%2Fb%3Fc%23d%25e", "a%2Fb%3Fc%23d%25e"},
        {"Az09-._~", "Az09-._~", "Az09-._~", "Az09-._~", "Az09-._~"},
        {"Ünï+=:", "%C3%9Cn%C3%AF%2B%3D%3A", "%C3%9Cn%C3%AF%2B%3D%3A", "%C3%9Cn%C3%AF%2B%3D%3A",
         "%C3%9Cn%C3%AF%2B%3D%3A"},
        {"..", "%2E%2E", "..", "..", "%2E%2E"},
        {"Jane Doe", "Jane%20Doe", "Jane%20Doe", "Jane+Doe", "Jane~Doe"},
        {"line\nbreak", "line%0Abreak", "line%0Abreak", "line%0Abreak", "line%0Abreak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(api::encode_path_segment(c.input), c.segment);
        EXPECT_EQ(api::encode_query_value(c.input), c.query);
        EXPECT_EQ(api::encode_form_value(c.input), c.form);
        EXPECT_EQ(api::encode_name_segment(c.input), c.name);
    }
    // A repeated key is kept in the order given, and an empty value still writes its equals sign.
    EXPECT_EQ(api::encode_query({{"skill", "A b"}, {"skill", "C"}, {"from", ""}}),
              "skill=A%20b&skill=C&from=");
    // Keys are encoded as well as values.
    EXPECT_EQ(api::encode_form({{"grant type", "a b"}}), "grant+type=a+b");
}

TEST(UrlEncoding, CredentialsGoOnlyToHttpsOrLoopback) {
    const std::pair<const char*, bool> cases[] = {
        {"https://vardant.invalid", true},
        {"HTTPS://Vardant.invalid/x", true},
        {"http://127.0.0.1:8080", true},
        {"http://127.9.8.7", true},
        {"http://localhost:1234/api", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:99", true},
        {"http://vardant.invalid", false},
        {"http://128.0.0.1", false},
        {"http://127.0.0.1.evil.invalid", false},
        {"http://localhost.evil.invalid", false},
        {"http://user@127.0.0.1.evil.invalid", false},
        {"http://evil.invalid@127.0.0.1", true},
        {"http://127.0.0.256", false},
        {"ftp://127.0.0.1", false},
        {"127.0.0.1", false},
        {"", false},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(api::is_secure_or_loopback(url), expected) << url;
    }
}

TEST(UrlEncoding, StripsOneTrailingSlash) {
    EXPECT_EQ(api::strip_trailing_slash("https://a.invalid/"), "https://a.invalid");
    EXPECT_EQ(api::strip_trailing_slash("https://a.invalid"), "https://a.invalid");
    EXPECT_EQ(api::strip_trailing_slash(""), "");
}

TEST(CacheFiles, NameFollowsTheEndpointText) {
    // Slashes at both ends are dropped, and characters such as / ? = : and control characters
    // become underscores. "/tiers?ItemId=5&IsArmorSet=1" thus gives
    // tiers_ItemId_5&IsArmorSet_1.json, with the & kept. In the "../" row the dots survive but no
    // slash does, so the result is one file name and not a path.
    const std::pair<const char*, const char*> cases[] = {
        {"/weapons", "weapons.json"},
        {"/enumerations/Skill%20Ranks", "enumerations_Skill%20Ranks.json"},
        {"/locations?Planet=Calypso", "locations_Planet_Calypso.json"},
        {"/locations?Planet=Ark & Calypso", "locations_Planet_Ark & Calypso.json"},
        {"/usage/../../etc/passwd", "usage_.._.._etc_passwd.json"},
        {"/usage/a\\b:c*d\"e<f>g|h\ti\x7fj", "usage_a_b_c_d_e_f_g_h_i_j.json"},
        {"/tiers?ItemId=5&IsArmorSet=1", "tiers_ItemId_5&IsArmorSet_1.json"},
        {"//weapons//", "weapons.json"},
    };
    for (const auto& [endpoint, name] : cases) EXPECT_EQ(cache_file_name(endpoint), name) << endpoint;
    // A prefix keeps its closing separator as an underscore, where a full name would drop the
    // slash. "usage_" therefore matches files for entries below /usage/ but not usage.json itself.
    EXPECT_EQ(api::cache_file_prefix("/usage/"), "usage_");
    EXPECT_EQ(api::cache_file_prefix("/acquisition?items="), "acquisition_items_");
}

TEST(RateLimit, RetryAfterComesFromTheBody) {
    // Fractions round up, so 2.1 gives 3 and a caller never retries too early. Numbers beyond the
    // int range are clamped to its maximum. A value of another type, a missing member, a body that
    // is no object or one that is not JSON gives 60.
    const std::pair<const char*, int> cases[] = {
        {R"({"retryAfter": 30})", 30},
        {R"({"retryAfter": 2.1})", 3},
        {R"({"retryAfter": 1e30})", std::numeric_limits<int>::max()},
        {R"({"retryAfter": 99999999999})", std::numeric_limits<int>::max()},
        {R"({"retryAfter": "30"})", 60},
        {R"({"retryAfter": true})", 60},
        {R"({"other": 1})", 60},
        {R"([30])", 60},
        {"", 60},
        {"<html>", 60},
    };
    for (const auto& [body, seconds] : cases) EXPECT_EQ(retry_after_from_body(body), seconds) << body;
    EXPECT_STREQ(RateLimitError(30).what(), "Rate limited, retry after 30s");
}

TEST(ExchangeCatalogue, FlattensTheTreeInMemberOrder) {
    using Json = vardant::Json;
    // Four distinct records, so that a wrong order or a dropped entry shows in the comparison.
    const Json a = {{"i", 1}}, b = {{"i", 2}}, c = {{"i", 3}}, d = {{"i", 4}};
    struct Case {
        Json tree, flat;
    };
    // The second row has its keys out of alphabetical order: a sorted object would give b, c, a
    // instead of a, b, c. In the "pairs" row the inner array stays whole, since a list's elements
    // are copied as they are. Text, numbers and nulls in the tree add nothing.
    const Case cases[] = {
        {{{"weapons", {{"melee", {a, b}}}}, {"tools", {c}}}, {a, b, c}},
        {{{"z", {a}}, {"a", {{"deep", {{"deeper", {b}}}}}}, {"m", {c}}}, {a, b, c}},
        {{{"pairs", Json::array({a, Json::array({b, c})})}}, Json::array({a, Json::array({b, c})})},
        {{{"text", "x"}, {"number", 5}, {"null", nullptr}, {"list", {d}}}, {d}},
        {Json::array({a, b}), Json::array({a, b})},
        {Json::object(), Json::array()},
        {"just text", Json::array()},
    };
    for (const auto& c : cases) EXPECT_EQ(api::flatten_exchange_catalogue(c.tree), c.flat) << c.tree.dump();
}

TEST(Gzip, RoundTripsAndRejectsOtherData) {
    // One repeated character packs very well, so the result must stay below 10000 bytes.
    const std::string text(100000, 'x');
    const auto packed = api::gzip_compress(text);
    EXPECT_LT(packed.size(), text.size() / 10);
    EXPECT_EQ(api::gzip_decompress(packed), text);
    // Data that is not gzip is reported as nullopt, not by an exception.
    EXPECT_EQ(api::gzip_decompress("not gzip"), std::nullopt);
}

TEST(HttpTypes, StatusTextUsesTheReasonPhrase) {
    api::HttpResponse response;
    response.status = 503;
    response.reason = "Service Unavailable";
    EXPECT_EQ(response.status_text(), "503 Service Unavailable");
    EXPECT_EQ(api::standard_reason_phrase(429), "Too Many Requests");
    // A code without a known phrase gives empty text.
    EXPECT_EQ(api::standard_reason_phrase(299), "");
    // The message joins status and reason and leaves the body out.
    EXPECT_STREQ(HttpStatusError(404, "Not Found", "{}").what(), "404 Not Found");
}

}  // namespace
}  // namespace vardant
