/*
 * Builds and reads the plain records that the fake service passes around: recorded requests,
 * faults, replies and route calls. The fault makers and from_json() each start from a default
 * Fault and set only what their kind needs, so an untouched status of 0 still means the normal
 * answer. Request lookups scan name and value pairs in arrival order, because names may repeat.
 * Nothing here locks; the only shared object is the constant scope list.
 */
#include "tests/fake_service/fake_types.h"

#include <algorithm>

namespace vardant::fake {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because this form of std::equal reads as many characters of b as a
// has.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

const std::vector<std::string>& all_scopes() {
    static const std::vector<std::string> scopes = {
        "profile:read",        "skills:read",    "skills:write",    "loadouts:read",
        "loadouts:write",      "inventory:read", "inventory:write", "notifications:read",
        "notifications:write", "exchange:read",  "exchange:write"};
    return scopes;
}

// Without a "?" find() gives npos, and substr() then returns the whole target.
std::string RecordedRequest::raw_path() const { return target.substr(0, target.find('?')); }

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (same_name(key, name)) return value;
    }
    return std::nullopt;
}

// Gives the values in arrival order, empty when the name is absent. Unlike header(), the
// comparison respects case.
std::vector<std::string> RecordedRequest::query_values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : query) {
        if (key == name) values.push_back(value);
    }
    return values;
}

// Queries and headers become arrays of [name, value] pairs rather than objects, which keeps their
// order and repeated names. A part is listed with the size of its content, not the content itself.
Json RecordedRequest::to_json() const {
    Json query_json = Json::array();
    for (const auto& [key, value] : query) query_json.push_back(Json::array({key, value}));
    Json header_json = Json::array();
    for (const auto& [key, value] : headers) header_json.push_back(Json::array({key, value}));
    Json part_json = Json::array();
    for (const auto& part : parts) {
        part_json.push_back(Json{{"name", part.name},
                                 {"file_name", part.file_name},
                                 {"content_type", part.content_type},
                                 {"size", part.content.size()}});
    }
    return Json{{"method", method},     {"target", target},    {"path", path},
                {"segments", segments}, {"query", query_json}, {"headers", header_json},
                {"body", body},         {"parts", part_json},  {"connection_id", connection_id}};
}

Fault Fault::reply(std::string method, std::string path, int status, const Json& body, int times) {
    Fault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.status = status;
    // A null body becomes an empty text; dump() would give the four characters "null".
    fault.body = body.is_null() ? std::string{} : body.dump();
    fault.times = times;
    return fault;
}

Fault Fault::reply_text(std::string method, std::string path, int status, std::string text,
                        std::string content_type, int times) {
    Fault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.status = status;
    fault.body = std::move(text);
    fault.content_type = std::move(content_type);
    fault.times = times;
    return fault;
}

// Leaves status at 0, so the normal answer follows once the delay is over.
Fault Fault::delayed(std::string method, std::string path, std::chrono::milliseconds delay, int times) {
    Fault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.delay = delay;
    fault.times = times;
    return fault;
}

Fault Fault::dropped(std::string method, std::string path, Drop drop, size_t after_bytes, int times) {
    Fault fault;
    fault.method = std::move(method);
    fault.path = std::move(path);
    fault.drop = drop;
    fault.drop_after_bytes = after_bytes;
    fault.times = times;
    return fault;
}

// Only "path" is required: at() throws without it, while the other members fall back to defaults.
// A member of the wrong type throws as well, except that a "headers" that is no object is ignored.
Fault Fault::from_json(const Json& value) {
    Fault fault;
    fault.method = value.value("method", std::string{});
    fault.path = value.at("path").get<std::string>();
    fault.times = value.value("times", 1);
    fault.status = value.value("status", 0);
    if (const auto body = value.find("body"); body != value.end() && !body->is_null()) {
        // A string is sent as its bare characters, so "down" arrives without quotes; any other
        // value is sent as its JSON text.
        fault.body = body->is_string() ? body->get<std::string>() : body->dump();
    }
    fault.content_type = value.value("content_type", std::string("application/json"));
    if (const auto headers = value.find("headers"); headers != value.end() && headers->is_object()) {
        for (const auto& [name, header_value] : headers->items()) {
            fault.headers.emplace_back(name, header_value.get<std::string>());
        }
    }
    fault.delay = std::chrono::milliseconds(value.value("delay_ms", 0));
    const std::string drop = value.value("drop", std::string{});
    // Any other word, or none, leaves Drop::none.
    if (drop == "before_headers") fault.drop = Drop::before_headers;
    if (drop == "after_body_bytes") fault.drop = Drop::after_body_bytes;
    fault.drop_after_bytes = value.value("drop_after_bytes", size_t{0});
    return fault;
}

bool Fault::matches(std::string_view request_method, std::string_view raw_path) const {
    if (!method.empty() && method != request_method) return false;
    if (!path.empty() && path.back() == '*') {
        return raw_path.substr(0, path.size() - 1) == std::string_view(path).substr(0, path.size() - 1);
    }
    return raw_path == path;
}

Reply Reply::json(const Json& value, int status) {
    Reply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

Reply Reply::no_content() {
    Reply reply;
    reply.status = 204;
    // Clears the JSON default, since there is no body to describe.
    reply.content_type.clear();
    return reply;
}

Reply Reply::error(int status, std::string_view text) { return json(Json{{"error", text}}, status); }

// Gives an empty text for an unknown placeholder, so a misspelt name does not throw.
std::string RouteCall::param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string{} : it->second;
}

// The first value wins. A name present with an empty value gives an empty text, which differs from
// nothing.
std::optional<std::string> RouteCall::query(std::string_view name) const {
    for (const auto& [key, value] : request.query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_blank) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" fails here, while "%41" passes and
            // becomes 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return std::nullopt;
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            // Steps over the two digits; the loop's own step passes the "%". Decoded output is not
            // read again, so "%2541" gives "%41".
            i += 2;
        } else if (c == '+' && plus_is_blank) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vardant::fake
