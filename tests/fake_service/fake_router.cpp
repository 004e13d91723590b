/*
 * Chooses the route for a request by comparing its decoded path segments with each pattern, then
 * checks access, query and body in that order before it calls the handler. A check returns nothing
 * to go on, or the error reply that ends the request, so handlers can rely on what the route
 * declares. The JSON body parsed by its check and the values taken from the path reach the handler
 * through the RouteCall. Nothing is kept between requests: routes, request and token lookup all
 * come in as arguments.
 */
#include "tests/fake_service/fake_router.h"

#include <algorithm>

#include "client/core/numbers.h"

namespace vardant::fake {

namespace {

// The first character is taken to be the leading slash and skipped. "/a/b" gives "a" and "b"; a
// slash at the end adds an empty segment, so "/a/" and "/a" are different patterns.
std::vector<std::string> pattern_segments(std::string_view pattern) {
    std::vector<std::string> out;
    size_t start = 1;
    while (start <= pattern.size()) {
        const auto end = std::min(pattern.find('/', start), pattern.size());
        out.emplace_back(pattern.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// "{}" has no name and counts as literal text.
bool is_placeholder(const std::string& segment) {
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

// The placeholders of `pattern` when the segments match it.
std::optional<std::map<std::string, std::string>> match(const std::string& pattern,
                                                        const std::vector<std::string>& segments) {
    const auto expected = pattern_segments(pattern);
    // A last placeholder "{name*}" takes one or more segments, joined by "/".
    const bool rest = !expected.empty() && is_placeholder(expected.back()) && expected.back().ends_with("*}");
    // "/files/{path*}" has two expected segments, so a request needs at least two; without the
    // star the counts must be equal.
    if (rest ? segments.size() < expected.size() : expected.size() != segments.size()) return std::nullopt;
    std::map<std::string, std::string> params;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (rest && i + 1 == expected.size()) {
            std::string value = segments[i];
            for (size_t j = i + 1; j < segments.size(); ++j) value += "/" + segments[j];
            // Cuts the leading "{" and the closing "*}": "{path*}" has 7 characters, and the 4
            // from index 1 are "path". For "/files/a/b" the value is "a/b".
            params[expected[i].substr(1, expected[i].size() - 3)] = value;
        } else if (is_placeholder(expected[i])) {
            std::string name = expected[i].substr(1, expected[i].size() - 2);
            std::string value = segments[i];
            // A name ending in "~" asks for tildes in the value to become spaces: with "{title~}"
            // the segment "a~b" is stored under "title" as "a b".
            if (!name.empty() && name.back() == '~') {
                name.pop_back();
                std::replace(value.begin(), value.end(), '~', ' ');
            }
            // An empty segment does not fill a placeholder, so "/users/" does not match
            // "/users/{id}".
            if (value.empty()) return std::nullopt;
            params[name] = value;
        } else if (expected[i] != segments[i]) {
            return std::nullopt;
        }
    }
    return params;
}

bool has_type(const Json& value, FieldType type) {
    switch (type) {
        case FieldType::text:
            return value.is_string();
        case FieldType::integer:
            // 1.0 is stored as a floating-point value and fails here, while `number` takes both
            // kinds.
            return value.is_number_integer();
        case FieldType::number:
            return value.is_number();
        case FieldType::boolean:
            return value.is_boolean();
        case FieldType::object:
            return value.is_object();
        case FieldType::array:
            return value.is_array();
        case FieldType::any:
            return true;
        case FieldType::text_or_null:
            return value.is_string() || value.is_null();
    }
    return false;
}

// Only `text` is lowered, so `prefix` must be given in lower case. As a prefix test it lets
// parameters follow: "Application/JSON; charset=utf-8" passes for "application/json".
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char a = (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (a != prefix[i]) return false;
    }
    return true;
}

bool carries_body(const RecordedRequest& request) {
    if (!request.body.empty() || !request.parts.empty()) return true;
    // A chunked body counts even when it turns out empty, because the client did announce one.
    if (request.header("Transfer-Encoding")) return true;
    const auto length = request.header("Content-Length");
    return length && *length != "0";
}

// The first loop judges what was sent, in the order sent, and the second looks for what is
// missing. An unknown parameter is therefore reported before a missing one.
std::optional<Reply> check_query(const RouteSpec& route, const RecordedRequest& request) {
    for (const auto& [name, value] : request.query) {
        const auto definition = std::find_if(route.query.begin(), route.query.end(),
                                             [&](const QuerySpec& q) { return q.name == name; });
        if (definition == route.query.end()) return Reply::error(400, "unknown query parameter " + name);
        if (!definition->repeatable && request.query_values(name).size() > 1) {
            return Reply::error(400, "repeated query parameter " + name);
        }
        if (definition->integer && !parse_int(value)) {
            return Reply::error(400, "query parameter " + name + " is not an integer");
        }
    }
    for (const auto& definition : route.query) {
        if (definition.required && request.query_values(definition.name).empty()) {
            return Reply::error(400, "missing query parameter " + definition.name);
        }
    }
    return std::nullopt;
}

// On success `body` holds the parsed object. The content type is checked first, so a wrong one
// gives 415 even if the text is not JSON either.
std::optional<Reply> check_json_body(const RouteSpec& route, const RecordedRequest& request, Json& body) {
    const auto type = request.header("Content-Type");
    if (!type || !starts_with_ignoring_case(*type, "application/json")) {
        return Reply::error(415, "a JSON body needs Content-Type application/json");
    }
    // Besides the header, the content is checked as plain text: request.body must already be
    // decompressed when it gets here, as it is parsed below without any unpacking.
    if (route.body == BodyKind::gzip_json) {
        const auto encoding = request.header("Content-Encoding");
        if (!encoding || *encoding != "gzip") return Reply::error(415, "the body must be gzip-compressed");
        const bool ascii = std::all_of(request.body.begin(), request.body.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) return Reply::error(400, "the body must be ASCII");
    }
    // The last argument turns off exceptions: bad text gives a discarded value, which the next
    // line tests.
    body = Json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return Reply::error(400, "the body is not JSON");
    if (!body.is_object()) return Reply::error(400, "the body is not a JSON object");
    for (const auto& [name, value] : body.items()) {
        const auto definition = std::find_if(route.fields.begin(), route.fields.end(),
                                             [&](const FieldSpec& f) { return f.name == name; });
        if (definition == route.fields.end()) return Reply::error(400, "unknown member " + name);
        if (!has_type(value, definition->type))
            return Reply::error(400, "member " + name + " has the wrong type");
    }
    for (const auto& definition : route.fields) {
        // A member set to null counts as present; whether null is allowed was decided by the type
        // check above.
        if (definition.required && !body.contains(definition.name))
            return Reply::error(400, "missing member " + definition.name);
    }
    return std::nullopt;
}

// One file part "image" named "profile" of an image type, nothing else.
std::optional<Reply> check_multipart(const RecordedRequest& request) {
    const auto type = request.header("Content-Type");
    if (!type || !starts_with_ignoring_case(*type, "multipart/form-data")) {
        return Reply::error(415, "the body must be multipart/form-data");
    }
    if (request.parts.size() != 1) return Reply::error(400, "exactly one part is expected");
    const auto& part = request.parts.front();
    if (part.name != "image" || part.file_name != "profile") {
        return Reply::error(400, "the part must be named image with file name profile");
    }
    if (!starts_with_ignoring_case(part.content_type, "image/")) {
        return Reply::error(400, "the part must have an image content type");
    }
    return std::nullopt;
}

}  // namespace

// Splitting comes before decoding, so an encoded slash stays within its segment: "/a%2Fb/c" gives
// "a/b" and "c". The leading slash is optional, and an empty path gives one empty segment.
std::optional<std::vector<std::string>> split_path(std::string_view raw_path) {
    std::vector<std::string> segments;
    size_t start = raw_path.empty() || raw_path.front() != '/' ? 0 : 1;
    while (start <= raw_path.size()) {
        const auto end = std::min(raw_path.find('/', start), raw_path.size());
        auto decoded = percent_decode(raw_path.substr(start, end - start), false);
        if (!decoded) return std::nullopt;
        segments.push_back(std::move(*decoded));
        start = end + 1;
    }
    return segments;
}

Reply dispatch(const std::vector<RouteSpec>& routes, const RecordedRequest& request,
               const TokenLookup& tokens, std::string* matched) {
    const RouteSpec* found = nullptr;
    bool path_known = false;
    std::map<std::string, std::string> params;
    // The first route that fits both path and method wins, so the order of `routes` matters when a
    // literal and a placeholder pattern both match. A path match with another method does not end
    // the search, since a later route may share the path; it only turns the final 404 into 405.
    for (const auto& route : routes) {
        auto matched = match(route.pattern, request.segments);
        if (!matched) continue;
        path_known = true;
        if (route.method == request.method) {
            found = &route;
            params = std::move(*matched);
            break;
        }
    }
    if (found == nullptr)
        return path_known ? Reply::error(405, "method not allowed") : Reply::error(404, "not found");

    RouteCall call{request, std::move(params), Json(), {}};
    const auto authorization = request.header("Authorization");
    if (found->access == Access::open) {
        if (authorization) return Reply::error(400, "a public route takes no Authorization header");
    } else {
        // Without the header the lookup is not called; a default TokenCheck is unauthorized and
        // leads to the 401.
        const TokenCheck check = authorization ? tokens(*authorization, found->scope) : TokenCheck{};
        if (check.result == TokenCheck::Result::unauthorized) return Reply::error(401, "unauthorized");
        if (check.result == TokenCheck::Result::insufficient_scope)
            return Reply::error(403, "insufficient_scope");
        call.user_id = check.user_id;
    }

    if (auto failure = check_query(*found, request)) return *failure;
    switch (found->body) {
        case BodyKind::none:
            if (carries_body(request)) return Reply::error(400, "this route takes no body");
            break;
        case BodyKind::json:
        case BodyKind::gzip_json:
            if (auto failure = check_json_body(*found, request, call.body)) return *failure;
            break;
        case BodyKind::multipart:
            if (auto failure = check_multipart(request)) return *failure;
            break;
        case BodyKind::any:
            break;
    }
    // Set after the last check, so a refused request leaves the caller's string untouched, while
    // an error from the handler itself still counts as answered by the route.
    if (matched) *matched = found->method + " " + found->pattern;
    return found->handler(call);
}

}  // namespace vardant::fake
