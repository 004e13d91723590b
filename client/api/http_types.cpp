#include "client/api/http_types.h"

#include <algorithm>

#include "client/api/gzip.h"
#include "client/api/url_encoding.h"
#include "client/core/json.h"

namespace vardant::api {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// clang-format off
constexpr std::pair<int, std::string_view> kReasonPhrases[] = {
    {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"},
    {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
    {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"},
    {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"},
    {303, "See Other"}, {304, "Not Modified"}, {307, "Temporary Redirect"},
    {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
    {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
    {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
    {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
    {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Payload Too Large"},
    {414, "URI Too Long"}, {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"}, {418, "I'm a Teapot"}, {421, "Misdirected Request"},
    {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
    {425, "Too Early"}, {426, "Upgrade Required"}, {428, "Precondition Required"},
    {429, "Too Many Requests"}, {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
    {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
    {510, "Not Extended"}, {511, "Network Authentication Required"},
};
// clang-format on

}  // namespace

std::string_view method_name(HttpMethod method) {
    switch (method) {
        case HttpMethod::get:
            return "GET";
        case HttpMethod::post:
            return "POST";
        case HttpMethod::put:
            return "PUT";
        case HttpMethod::patch:
            return "PATCH";
        case HttpMethod::del:
            return "DELETE";
    }
    return "GET";
}

std::string_view kind_name(TransportErrorKind kind) {
    switch (kind) {
        case TransportErrorKind::connect_failed:
            return "connect_failed";
        case TransportErrorKind::timeout:
            return "timeout";
        case TransportErrorKind::closed:
            return "closed";
        case TransportErrorKind::aborted:
            return "aborted";
        case TransportErrorKind::other:
            return "other";
    }
    return "other";
}

void HttpHeaders::add(std::string name, std::string value) {
    entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
    for (const auto& [key, value] : entries_) {
        if (same_name(key, name)) return value;
    }
    return std::nullopt;
}

HttpBody HttpBody::raw(std::string bytes, std::string content_type) {
    HttpBody body;
    body.bytes = std::move(bytes);
    body.content_type = std::move(content_type);
    return body;
}

HttpBody HttpBody::json(const Json& value) { return raw(write_json(value), "application/json"); }

HttpBody HttpBody::gzip_json(const Json& value) {
    HttpBody body = raw(gzip_compress(write_json(value)), "application/json");
    body.content_encoding = "gzip";
    return body;
}

HttpBody HttpBody::multipart(MultipartFile file) {
    HttpBody body;
    body.file = std::move(file);
    return body;
}

HttpBody HttpBody::form(const NameValuePairs& fields) {
    return raw(encode_form(fields), "application/x-www-form-urlencoded");
}

std::string HttpResponse::status_text() const {
    std::string text = std::to_string(status);
    if (!reason.empty()) text += ' ' + reason;
    return text;
}

std::string HttpResult::description() const {
    return has_response() ? response().status_text() : error().text;
}

std::string_view standard_reason_phrase(int status) {
    for (const auto& [code, phrase] : kReasonPhrases) {
        if (code == status) return phrase;
    }
    return {};
}

}  // namespace vardant::api
