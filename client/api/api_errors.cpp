/*
 * Builds the exceptions' message texts and turns the body of a 429 into a wait that fits an int.
 * Parsing and range checks come before each conversion, so a malformed body gives the default and
 * an oversized number gives a limit of int.
 */
#include "client/api/api_errors.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::api {

namespace {

constexpr int kDefaultRetryAfter = 60;

std::string status_text(int status, const std::string& reason) {
    return reason.empty() ? std::to_string(status) : std::to_string(status) + " " + reason;
}

}  // namespace

RateLimitError::RateLimitError(int retry_after)
    : std::runtime_error("Rate limited, retry after " + std::to_string(retry_after) + "s"),
      retry_after_(retry_after) {}

// The base class is initialised before the members, so status_text reads reason before the move
// into reason_ empties it.
HttpStatusError::HttpStatusError(int status, std::string reason, std::string body)
    : std::runtime_error(status_text(status, reason)),
      status_(status),
      reason_(std::move(reason)),
      body_(std::move(body)) {}

int retry_after_from_body(std::string_view body) {
    // With false as the last argument a parse error gives a discarded value instead of an
    // exception, and the is_object check below turns that away too.
    const Json parsed = Json::parse(body, nullptr, false);
    if (!parsed.is_object()) return kDefaultRetryAfter;
    const auto it = parsed.find("retryAfter");
    if (it == parsed.end() || !it->is_number()) return kDefaultRetryAfter;
    if (it->is_number_integer()) {
        // A parsed integer without a minus sign is held as unsigned. Read as int64_t, a value
        // above 2^63 - 1 would turn negative and saturate at the wrong end.
        if (it->is_number_unsigned()) {
            const auto value = it->get<uint64_t>();
            return value > static_cast<uint64_t>(std::numeric_limits<int>::max())
                       ? std::numeric_limits<int>::max()
                       : static_cast<int>(value);
        }
        const auto value = it->get<int64_t>();
        if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        return static_cast<int>(value);
    }
    // Rounding comes before the range checks so that they test the very number that is cast: 12.1
    // gives 13, and 2147483646.5 becomes 2147483647 and takes the upper branch. Casting a double
    // outside the range of int is undefined.
    const double seconds = std::ceil(it->get<double>());
    if (seconds >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (seconds <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(seconds);
}

}  // namespace vardant::api
