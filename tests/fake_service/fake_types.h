#pragma once
// The records of the fake web service: what it logged, what it was told to
// do wrong, and how a route describes itself.
#include "client/core/json.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardant::fake {

using Json = vardant::Json;
using NameValuePairs = std::vector<std::pair<std::string, std::string>>;

// Every scope a token can carry; a token made without a list gets them all.
const std::vector<std::string>& all_scopes();

struct RecordedRequest {
    std::string method;
    // As it arrived, with the query.
    std::string target;
    // The path as the HTTP library decodes it (a "%2F" becomes "/").
    std::string path;
    // The target's path, each segment percent-decoded on its own ("%2F" stays
    // inside its segment).
    std::vector<std::string> segments;
    // Decoded, in arrival order; names may repeat.
    NameValuePairs query;
    NameValuePairs headers;
    // Inflated when it came gzip-compressed (the Content-Encoding header stays).
    std::string body;
    // The parts of a multipart form (its body is not kept whole).
    struct Part {
        std::string name;
        std::string file_name;
        std::string content_type;
        std::string content;
    };
    std::vector<Part> parts;
    // The client's port: requests over one connection share it.
    int connection_id = 0;

    // The target without its query.
    std::string raw_path() const;
    // First value, names compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    std::vector<std::string> query_values(std::string_view name) const;
    Json to_json() const;
};

// Something the fake does instead of (or before) answering normally. Matched
// by method ("" for any) and raw path (a final "*" matches any rest).
struct Fault {
    enum class Drop { none, before_headers, after_body_bytes };

    std::string method;
    std::string path;
    // How many requests it hits; 0: every one until cleared.
    int times = 1;
    // 0: the normal answer (after the delay, or dropped part-way).
    int status = 0;
    std::string body;
    std::string content_type = "application/json";
    NameValuePairs headers;
    std::chrono::milliseconds delay{0};
    Drop drop = Drop::none;
    size_t drop_after_bytes = 0;

    static Fault reply(std::string method, std::string path, int status, const Json& body, int times = 1);
    static Fault reply_text(std::string method, std::string path, int status, std::string text,
                            std::string content_type = "text/html", int times = 1);
    static Fault delayed(std::string method, std::string path, std::chrono::milliseconds delay,
                         int times = 1);
    static Fault dropped(std::string method, std::string path, Drop drop, size_t after_bytes = 0,
                         int times = 1);
    // The control-route form: {method, path, times, status, body, content_type,
    // headers, delay_ms, drop: "before_headers" | "after_body_bytes", drop_after_bytes}.
    static Fault from_json(const Json& value);
    bool matches(std::string_view method, std::string_view raw_path) const;
};

// A route's answer. An empty body with status 204 is sent with no content.
struct Reply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    NameValuePairs headers;
    // A body made while it is sent (large downloads): `stream_size` bytes, the
    // piece at an offset asked for with at most `length` bytes.
    std::function<std::string(size_t offset, size_t length)> stream;
    size_t stream_size = 0;

    static Reply json(const Json& value, int status = 200);
    static Reply no_content();
    static Reply error(int status, std::string_view text);
};

enum class Access { open, signed_in };

enum class FieldType { text, integer, number, boolean, object, array, any, text_or_null };

struct FieldSpec {
    std::string name;
    FieldType type = FieldType::any;
    bool required = true;
};

struct QuerySpec {
    std::string name;
    bool required = false;
    bool integer = false;
    bool repeatable = false;
};

enum class BodyKind {
    none,       // no body at all
    json,       // a JSON object with exactly the members of `fields`
    gzip_json,  // the same, sent gzip-compressed and ASCII only
    multipart,  // one file part: name "image", file name "profile", an image type
    any,        // whatever came; the handler checks it (form bodies)
};

struct RouteCall;
using RouteHandler = std::function<Reply(const RouteCall&)>;

struct RouteSpec {
    std::string method;
    // Raw path with placeholders: "/api/tools/loadout/{id}". "{name~}" gives
    // the decoded segment with each "~" turned into a blank.
    std::string pattern;
    Access access = Access::open;
    // Needed by a signed-in route; empty: any live token.
    std::string scope;
    std::vector<QuerySpec> query;
    BodyKind body = BodyKind::none;
    std::vector<FieldSpec> fields;
    RouteHandler handler;
};

struct RouteCall {
    const RecordedRequest& request;
    // The placeholders of the pattern, decoded.
    std::map<std::string, std::string> params;
    // The parsed JSON body; null for other routes.
    Json body;
    // The user of the token of a signed-in route.
    std::string user_id;

    std::string param(const std::string& name) const;
    std::optional<std::string> query(std::string_view name) const;
};

// Percent-decoding; nothing when a "%" is not followed by two hex digits.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_blank);

}  // namespace vardant::fake
