/*
 * Builds routes and answers from fixtures so that the route modules need little code. A missing
 * fixture reads as null, and that null is turned into a fallback by fixture_or and fixture_reply
 * or into a 404 by answer_member. The handlers made here hold the service by reference and copy
 * their other arguments, so the service must outlive them.
 */
#include "tests/fake_service/route_helpers.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/core/numbers.h"

namespace vardant::fake {

RouteSpec route(std::string method, std::string pattern, Access access, RouteHandler handler) {
    RouteSpec definition;
    definition.method = std::move(method);
    definition.pattern = std::move(pattern);
    definition.access = access;
    definition.handler = std::move(handler);
    return definition;
}

Json fixture_member(const FakeService& service, const std::string& fixture, const std::string& key) {
    const Json value = service.fixture(fixture);
    // A list or a plain value has no members to look up and gives null, like an unknown key.
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? Json(nullptr) : *it;
}

Json fixture_or(const FakeService& service, const std::string& fixture, Json fallback) {
    Json value = service.fixture(fixture);
    // A fixture whose content is a JSON null counts as missing too.
    return value.is_null() ? fallback : value;
}

Reply fixture_reply(const FakeService& service, const std::string& fixture, const Json& fallback) {
    const auto value = service.shared_fixture(fixture);
    return Reply::json(value->is_null() ? fallback : *value);
}

RouteHandler answer_fixture(const FakeService& service, std::string fixture, Json fallback) {
    return
        [&service, fixture, fallback](const RouteCall&) { return fixture_reply(service, fixture, fallback); };
}

RouteHandler answer_member(const FakeService& service, std::string fixture, std::string param,
                           std::string what) {
    return [&service, fixture, param, what](const RouteCall& call) {
        Json value = fixture_member(service, fixture, call.param(param));
        return value.is_null() ? Reply::error(404, what + " not found") : Reply::json(value);
    };
}

bool contains_ignoring_case(const std::string& text, const std::string& part) {
    // Folds A to Z by hand, free of the locale; other bytes, such as those of UTF-8 letters, must
    // match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    // An empty part matches any text but an empty one.
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

Reply file_reply(const std::filesystem::path& path, std::string content_type, std::string_view missing) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Reply::error(404, missing);
    std::ostringstream bytes;
    // An empty file sets the fail bit of the string stream here, but str() still gives the empty
    // body.
    bytes << in.rdbuf();
    Reply reply;
    reply.body = bytes.str();
    reply.content_type = std::move(content_type);
    return reply;
}

int64_t integer_query(const RouteCall& call, std::string_view name, int64_t fallback) {
    const auto text = call.query(name);
    return text ? parse_int(*text).value_or(fallback) : fallback;
}

}  // namespace vardant::fake
