#pragma once
// The failures the site client passes on to its callers; every other failure
// stays inside the client as the operation's failure value.
#include <stdexcept>
#include <string>
#include <string_view>

namespace vardant::api {

// HTTP 429 from one of the rate-limited operations.
class RateLimitError : public std::runtime_error {
public:
    explicit RateLimitError(int retry_after);
    // Whole seconds to wait before the next attempt.
    int retry_after() const { return retry_after_; }

private:
    int retry_after_;
};

// An ingestion upload met a status of 500 or more or a transport failure; the
// batch is worth sending again.
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A status of 400 or more, passed on with the response; what() is the status
// text, such as "400 Bad Request".
class HttpStatusError : public std::runtime_error {
public:
    HttpStatusError(int status, std::string reason, std::string body);
    int status() const { return status_; }
    const std::string& reason() const { return reason_; }
    const std::string& body() const { return body_; }

private:
    int status_;
    std::string reason_;
    std::string body_;
};

// "retryAfter" of a 429 body as whole seconds: a fraction rounds up, a value
// beyond the range of int saturates; 60 when the member is missing or not a
// number, or the body is not a JSON object.
int retry_after_from_body(std::string_view body);

}  // namespace vardant::api
