/*
 * Adapts the shared HTTP client to the reference data's fetch function: the body is gathered chunk
 * by chunk under the cap, and an oversized body, a missing response or a status outside 200 to 299
 * becomes an exception.
 */
#include "client/ocr/reference_http_fetcher.h"

#include "client/api/http_client.h"

#include <stdexcept>

namespace vardant::ocr {

ReferenceFetcher http_reference_fetcher(std::shared_ptr<api::HttpClient> client) {
    return [client](const ReferenceRequest& request) {
        api::HttpRequest http;
        http.url = request.url;
        http.headers = request.headers;
        http.timeout = request.timeout;
        std::string body;
        bool too_large = false;
        http.sink = [&](std::string_view chunk) {
            // The body never grows past the cap, so this subtraction cannot wrap below zero.
            if (chunk.size() > request.max_body_bytes - body.size()) {
                too_large = true;
                return false;
            }
            body.append(chunk);
            return true;
        };
        const api::HttpResult result = client->send(http);
        // Tested before the result, so that a transfer stopped by the sink is reported by its
        // size, whatever the client makes of the stop.
        if (too_large) {
            throw std::runtime_error("The answer is larger than " + std::to_string(request.max_body_bytes) +
                                     " bytes");
        }
        if (!result.has_response()) throw std::runtime_error(result.description());
        const int status = result.response().status;
        if (status < 200 || status > 299) throw std::runtime_error(result.description());
        return body;
    };
}

}  // namespace vardant::ocr
