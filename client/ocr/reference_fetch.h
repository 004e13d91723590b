#pragma once
// How the reference data reaches the service: one GET per list, through a
// function the application supplies (the shared HTTP client), so this library
// needs no network code of its own.
#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vardant::ocr {

// The public data API's fixed address. It is the default of the setting
// api_base_url and deliberately does not follow that setting.
inline constexpr const char* REFERENCE_API_BASE = VARDANT_DEFAULT_DATA_API_URL;

struct ReferenceRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds timeout{10000};
    // Bodies above this size are a failure, not a truncation.
    std::size_t max_body_bytes = 16u << 20;
};

// Answers the body of a successful answer. Throws (any std::exception) on a
// network failure, an error status, a time-out or a body above the cap; the
// text is logged. TLS certificates are always verified.
using ReferenceFetcher = std::function<std::string(const ReferenceRequest&)>;

// A fetched body, or a cache, of another shape than the records need.
class ReferenceShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The GET of one list: Accept and User-Agent headers, 10 s, 16 MiB.
ReferenceRequest reference_request(std::string url);

}  // namespace vardant::ocr
