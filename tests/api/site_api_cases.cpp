/*
 * Calls one operation and turns three client error types into objects built by raised(), adding
 * the retry time, or the status and body, where the error type supplies them here. Any other
 * exception passes through to the caller.
 */
#include "tests/api/site_api_cases.h"

namespace vardant::test {

Json outcome_of(const std::function<Json(api::VardantClient&)>& operation, api::VardantClient& client) {
    try {
        return operation(client);
    } catch (const api::RateLimitError& error) {
        Json out = raised("RateLimitError", error.what());
        out["retry_after"] = error.retry_after();
        return out;
    } catch (const api::ServerError& error) {
        return raised("ServerError", error.what());
    } catch (const api::HttpStatusError& error) {
        Json out = raised("HttpStatusError", error.what());
        out["status"] = error.status();
        out["body"] = error.body();
        return out;
    }
}

}  // namespace vardant::test
