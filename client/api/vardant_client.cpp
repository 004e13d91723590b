/*
 * Carries each operation of the client from a prepared Call to its result. call() fills the common
 * fields, send() adds the base address and the token, and run() applies the operation's rules to
 * the answer, records the outcome in failures_ and reports failures through handle_error(). The
 * value, list and flag calls are thin fronts of run(), while plain_call() goes round it and leaves
 * the logging to its caller. Two atomic flags, shared by all threads using the client, keep the
 * scope event and the plain HTTP log line from repeating.
 */
#include "client/api/vardant_client.h"

#include <exception>

#include "client/api/http_client.h"
#include "client/api/json_answer.h"
#include "client/api/url_encoding.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"

namespace vardant::api {

namespace {

// The service's "error" member of a JSON object body, as text.
std::optional<std::string> service_error_text(const std::string& body) {
    const std::optional<Json> parsed = api::parse_json_body(body);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto it = parsed->find("error");
    // An empty text means a JSON object without an error; nothing means the body is no object at
    // all. handle_error() picks its log format by that difference.
    if (it == parsed->end() || it->is_null()) return std::string{};
    return it->is_string() ? it->get<std::string>() : write_json(*it);
}

}  // namespace

log::Logger& VardantClient::logger() { return log::get_logger("API"); }

VardantClient::VardantClient(const AppConfig& config, AccessTokenSource& tokens, EventBus* bus,
                             SiteTimeouts timeouts)
    : config_(config),
      tokens_(tokens),
      bus_(bus),
      timeouts_(timeouts),
      http_(std::make_unique<api::HttpClient>()) {}

VardantClient::~VardantClient() = default;

bool VardantClient::is_authenticated() const { return tokens_.is_authenticated(); }

void VardantClient::close() { http_->close(); }

// Query, body and sink stay empty here; operations that need them set them on the returned Call.
VardantClient::Call VardantClient::call(api::HttpMethod method, std::string path, Access access,
                                        std::chrono::milliseconds timeout, std::string action) const {
    Call result;
    result.method = method;
    result.path = std::move(path);
    result.access = access;
    result.timeout = timeout;
    result.action = std::move(action);
    return result;
}

api::HttpResult VardantClient::send(const Call& call) {
    // Read anew for each request, so the address that is checked below is the same one the request
    // goes to.
    const std::string base = site_base_url(config_);
    api::HttpRequest request;
    request.method = call.method;
    request.url = base + "/api" + call.path;
    request.query = call.query;
    request.body = call.body;
    request.timeout = call.timeout;
    request.sink = call.sink;
    // A signed-in call without a token is still sent, just without the header; the service's
    // answer then decides the outcome.
    if (call.access == Access::signed_in) {
        if (!api::is_secure_or_loopback(base)) {
            // The token would travel in clear: the request goes without it.
            if (!insecure_base_logged_.exchange(true)) {
                logger().error("Not sending credentials over plain HTTP to {}", base);
            }
        } else if (auto token = tokens_.get_access_token()) {
            request.headers.emplace_back("Authorization", "Bearer " + *token);
        }
    }
    return http_->send(request);
}

void VardantClient::handle_error(std::string_view action, const std::string& description,
                                 const api::HttpResponse* response) {
    if (response != nullptr && response->status == 403 && bus_ != nullptr) {
        bool expected = false;
        // When several threads get a 403 at once, the exchange lets one of them publish. Without a
        // bus the flag is left alone.
        if (scope_error_published_.compare_exchange_strong(expected, true)) {
            bus_->publish(api_scope_error_event, ApiScopeErrorEvent{std::string(action)});
        }
    }
    if (response != nullptr) {
        if (const auto service_error = service_error_text(response->body)) {
            logger().error("Failed to {}: {} — {}", action, description, *service_error);
            return;
        }
    }
    logger().error("Failed to {}: {}", action, description);
}

std::optional<Json> VardantClient::run(const Call& call, Rules rules, bool read_body,
                                       const ElementSink* each) {
    // A list read element by element is read while it arrives: neither its
    // text nor its tree is ever held whole. What the receiver throws is
    // kept across the transfer (it must not cross the transfer's C code)
    // and thrown here.
    std::optional<JsonElementStream> stream;
    std::exception_ptr thrown;
    Call streamed;
    if (each) {
        stream.emplace(*each);
        // The caller's Call is const, so the sink goes on a copy. It refers to locals of this
        // function, which outlive the blocking send().
        streamed = call;
        streamed.sink = [&stream, &thrown](std::string_view piece) {
            try {
                return stream->feed(piece);
            } catch (...) {
                thrown = std::current_exception();
                // Returning false stops the transfer, so nothing more is fed after the receiver
                // has thrown.
                return false;
            }
        };
    }
    api::HttpResult result = send(each ? streamed : call);
    // Comes before any look at the result: a transfer ended by the sink would otherwise be
    // reported as a failure of the connection.
    if (thrown) std::rethrow_exception(thrown);
    // Tested before has_response() for the same reason: bad JSON must be recorded as unreadable,
    // not as transport.
    if (stream && stream->failed()) {
        // The body stopped being JSON part way: the transfer was ended there.
        failures_.record(CallFailure{CallFailure::Kind::unreadable, 0, std::string(api::NOT_JSON)});
        handle_error(call.action, std::string(api::NOT_JSON), nullptr);
        return std::nullopt;
    }
    if (!result.has_response()) {
        failures_.record(CallFailure{CallFailure::Kind::transport, 0, result.error().text});
        if (rules.upload) throw ServerError(result.error().text);
        handle_error(call.action, result.error().text, nullptr);
        return std::nullopt;
    }
    const api::HttpResponse& response = result.response();
    // Recorded ahead of the rules below, so last_failure() also has the status when one of them
    // throws or returns quietly.
    if (response.status >= 400)
        failures_.record(CallFailure{CallFailure::Kind::status, response.status, response.status_text()});
    else
        failures_.record(std::nullopt);
    // These three rules leave before handle_error(), so they write no log line here and a 429 or
    // 404 they catch is not treated as a general failure.
    if (rules.rate_limited && response.status == 429)
        throw RateLimitError(retry_after_from_body(response.body));
    if (rules.upload && response.status >= 500) throw ServerError(response.status_text());
    if (rules.quiet_not_found && response.status == 404) return std::nullopt;
    if (response.status >= 400) {
        handle_error(call.action, response.status_text(), &response);
        // Thrown after the shared error path, so the failure is already logged when the caller
        // catches it.
        if (rules.passes_status) throw HttpStatusError(response.status, response.reason, response.body);
        return std::nullopt;
    }
    // A null Json still counts as a value, which flag_call() turns into true; an empty body is
    // therefore a success for flag operations.
    if (!read_body) return Json();
    std::optional<Json> value = stream ? stream->finish() : api::parse_json_body(response.body);
    if (!value) {
        // Replaces the success recorded above, since the status was good but the body was not.
        failures_.record(CallFailure{CallFailure::Kind::unreadable, 0, std::string(api::NOT_JSON)});
        handle_error(call.action, std::string(api::NOT_JSON), nullptr);
    }
    return value;
}

std::optional<Json> VardantClient::value_call(const Call& call, Rules rules) {
    return run(call, rules, true);
}

std::optional<Json> VardantClient::value_call(const Call& call) { return run(call, Rules{}, true); }

std::optional<Json> VardantClient::list_call(const Call& call, Rules rules, const ElementSink& each) {
    return run(call, rules, true, &each);
}

bool VardantClient::flag_call(const Call& call, Rules rules) { return run(call, rules, false).has_value(); }

bool VardantClient::flag_call(const Call& call) { return run(call, Rules{}, false).has_value(); }

// No Rules apply and nothing is thrown for a status; the outcome is still recorded for
// last_failure().
api::JsonAnswer VardantClient::plain_call(const Call& call) {
    api::JsonAnswer answer = api::read_json_answer(send(call));
    failures_.record(api::failure_of(answer));
    return answer;
}

}  // namespace vardant::api
