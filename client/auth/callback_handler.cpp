/*
 * Decides the reply to one request on the loopback listener and whether that request ends the
 * wait. Path and method are checked first and give a reply without an outcome; after that each
 * reply carries one, be it an error, a missing code, a wrong state or a success.
 */
#include "client/auth/callback_handler.h"

#include "client/core/html_text.h"

#include "client/auth/oauth_constants.h"

namespace vardant::auth {

namespace {

constexpr const char* kHtml = "text/html";

std::optional<std::string> first_value(const CallbackRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.query) {
        if (key == name && !value.empty()) return value;
    }
    return std::nullopt;
}

// The heading goes in as raw HTML, so a caller must escape outside text first, as failure_page
// does.
std::string page(std::string_view heading_html, std::string_view paragraph) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Vardant</title></head><body><h1>";
    html += heading_html;
    html += "</h1><p>";
    html += paragraph;
    html += "</p></body></html>\n";
    return html;
}

CallbackReply failure_page(std::string_view reason, CallbackOutcome outcome) {
    return {200, kHtml, page("Login failed: " + escape_html(reason), "You can close this tab."),
            std::move(outcome)};
}

}  // namespace

CallbackReply CallbackHandler::handle(const CallbackRequest& request) const {
    if (request.path != CALLBACK_PATH) return {404, {}, {}, std::nullopt};
    if (request.method != "GET") return {501, {}, {}, std::nullopt};

    CallbackOutcome outcome;
    outcome.error = first_value(request, "error");
    outcome.code = first_value(request, "code");
    outcome.state = first_value(request, "state");
    outcome.state_matches = outcome.state && *outcome.state == expected_state_;
    if (outcome.error) {
        // Copied because outcome is moved in the same call, which would leave a view into it
        // without its text.
        const std::string reason = *outcome.error;
        return failure_page(reason, std::move(outcome));
    }
    // Still ends the wait: the outcome is set, only without a code.
    if (!outcome.code) return {400, {}, {}, std::move(outcome)};
    // A code with a wrong state is refused: it may come from another party's sign-in.
    if (!outcome.state_matches) return failure_page("state mismatch", std::move(outcome));
    return {200, kHtml, page("Login successful!", "You can close this tab and return to the app."),
            std::move(outcome)};
}

}  // namespace vardant::auth
