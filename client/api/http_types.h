#pragma once
// The values a request and its outcome are made of.
#include "client/core/json_fwd.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vardant::api {

enum class HttpMethod { get, post, put, patch, del };
std::string_view method_name(HttpMethod method);

using NameValuePairs = std::vector<std::pair<std::string, std::string>>;

// Header lines in arrival order; names compare without regard to case.
class HttpHeaders {
public:
    void add(std::string name, std::string value);
    // The first value of `name`.
    std::optional<std::string> get(std::string_view name) const;
    const NameValuePairs& entries() const { return entries_; }

private:
    NameValuePairs entries_;
};

// The one file part of a multipart form.
struct MultipartFile {
    std::string field_name;
    std::string file_name;
    std::string content_type;
    std::string data;
};

// What follows the headers of a request: nothing, bytes of a content type
// (optionally with a content coding), or a multipart form with one file.
struct HttpBody {
    std::optional<std::string> bytes;
    std::string content_type;
    std::string content_encoding;
    std::optional<MultipartFile> file;

    bool empty() const { return !bytes && !file; }

    static HttpBody raw(std::string bytes, std::string content_type);
    // Written by the project's JSON writer (ASCII-escaped, compact).
    static HttpBody json(const Json& value);
    // The same text compressed as one gzip member, sent with "Content-Encoding: gzip".
    static HttpBody gzip_json(const Json& value);
    static HttpBody multipart(MultipartFile file);
    static HttpBody form(const NameValuePairs& fields);
};

struct HttpRequest {
    HttpMethod method = HttpMethod::get;
    // Scheme, host, port and an already encoded path (it is sent as it is).
    std::string url;
    // Encoded by the client and appended in order; a name may repeat.
    NameValuePairs query;
    NameValuePairs headers;
    HttpBody body;
    // Bounds the connection and each wait for data; a long transfer that keeps
    // moving is never cut off.
    std::chrono::milliseconds timeout{10000};
    // Sent as "Accept-Encoding"; replies in these codings are decoded. Empty:
    // nothing is asked and nothing decoded.
    std::string accept_encoding = "gzip, deflate";
    // Streamed download: gets the body of a reply with a status below 400, in
    // order, instead of the response; returning false stops the transfer.
    // Bodies of other statuses stay in the response.
    std::function<bool(std::string_view chunk)> sink;
    // Off: a redirect is answered as it is. On: a redirect to the same scheme,
    // host and port is followed, and one anywhere else fails the request.
    bool follow_same_origin_redirects = false;
};

struct HttpResponse {
    int status = 0;
    // From the status line; the standard phrase when the line has none.
    std::string reason;
    HttpHeaders headers;
    std::string body;

    // "503 Service Unavailable": how a status failure is described.
    std::string status_text() const;
};

enum class TransportErrorKind { connect_failed, timeout, closed, aborted, other };
std::string_view kind_name(TransportErrorKind kind);

// No response arrived. The text never holds request headers or bodies.
struct TransportError {
    TransportErrorKind kind = TransportErrorKind::other;
    std::string text;
};

// A response of any status, or a transport failure.
class HttpResult {
public:
    HttpResult(HttpResponse response) : value_(std::move(response)) {}
    HttpResult(TransportError error) : value_(std::move(error)) {}

    bool has_response() const { return std::holds_alternative<HttpResponse>(value_); }
    const HttpResponse& response() const { return std::get<HttpResponse>(value_); }
    HttpResponse& response() { return std::get<HttpResponse>(value_); }
    const TransportError& error() const { return std::get<TransportError>(value_); }
    // The status text of a response, else the transport failure's text.
    std::string description() const;

private:
    std::variant<HttpResponse, TransportError> value_;
};

// The standard reason phrase of a status code; empty when unknown.
std::string_view standard_reason_phrase(int status);

}  // namespace vardant::api
