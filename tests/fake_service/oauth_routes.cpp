/*
 * Plays the authorization server of a browser sign-in with PKCE. An authorize request is checked
 * and stored as a one-time code; the token route trades that code, or a refresh token, for new
 * tokens, and the revoke route withdraws them. Access tokens are also registered with the service.
 * The route handlers and the control object share one State behind a mutex, so a test can change
 * the behaviour between requests.
 */
#include "tests/fake_service/oauth_routes.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <variant>

#include "client/auth/oauth_constants.h"
#include "client/core/sha256.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/fake_service/site_routes.h"

namespace vardant::fake {

namespace {

constexpr size_t kTokenChars = 32;
constexpr size_t kLargeTokenChars = 1536;
// Length of 32 hashed bytes in base64url without padding: 256 bits in groups of 6 need 43
// characters. It is the exact length of a challenge and the least length of a verifier.
constexpr size_t kPkceChars = 43;
// Must stay a decimal number, since userinfo passes the signed-in user's id to std::stoll.
constexpr const char* kUserId = "42";
// Compared as a prefix, so a type followed by "; charset=utf-8" passes as well.
constexpr const char* kFormType = "application/x-www-form-urlencoded";

// What authorize() saw, kept until exchange_code() compares it with the token request. A used code
// stays in the map with its flag set and is then refused just like an unknown one.
struct IssuedCode {
    std::string challenge;
    std::string redirect_uri;
    std::string scope;
    bool used = false;
};

// Refuses "=" as well, so a padded challenge fails. Empty text passes, which is why the caller
// checks the length too.
bool is_base64url(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

// Written here, not taken from the client, so the check does not share the client's faults.
std::string base64url(const std::array<unsigned char, 32>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The bytes become a text of '0' and '1', highest bit first. 32 bytes give 256 digits, two
    // zeros fill them up to 258, and 43 groups of six each pick one letter: "000001" is index 1,
    // "B".
    std::string bits;
    for (unsigned char byte : bytes) {
        for (int i = 7; i >= 0; --i) bits += ((byte >> i) & 1) != 0 ? '1' : '0';
    }
    while (bits.size() % 6 != 0) bits += '0';
    std::string out;
    for (size_t i = 0; i < bits.size(); i += 6) out += kAlphabet[std::stoi(bits.substr(i, 6), nullptr, 2)];
    return out;
}

bool is_redirect_uri(const std::string& uri) {
    const std::string prefix = "http://127.0.0.1:";
    const std::string suffix = "/callback";
    // The prefix has 17 characters and the suffix 9, so a text of 26 has no room for a port and is
    // refused. This also keeps the subtraction below from wrapping around.
    if (uri.size() <= prefix.size() + suffix.size() || uri.rfind(prefix, 0) != 0) return false;
    if (uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    const std::string port = uri.substr(prefix.size(), uri.size() - prefix.size() - suffix.size());
    return port.size() <= 5 &&
           std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " ") + part;
    return out;
}

// The JSON error shape of the token and revoke routes; authorize() answers with Reply::error
// instead.
Reply oauth_error(const std::string& error, int status = 400) {
    return Reply::json(Json{{"error", error}}, status);
}

// The fields of a form body; nothing when a name repeats or an escape is malformed.
std::optional<std::map<std::string, std::string>> parse_form(const std::string& body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // With <= a trailing "&" still yields one last, empty item: "a=1&" gives "a" and a field with
    // an empty name, which has_exactly() then refuses. An empty body gives no fields at all.
    while (start <= body.size() && !body.empty()) {
        const auto end = std::min(body.find('&', start), body.size());
        const std::string item = body.substr(start, end - start);
        const auto equals = item.find('=');
        // Without "=" the position is npos, so substr takes the whole item as the name and the
        // value becomes empty.
        const auto name = percent_decode(item.substr(0, equals), true);
        const auto value = equals == std::string::npos ? std::optional<std::string>("")
                                                       : percent_decode(item.substr(equals + 1), true);
        // emplace reports false when the name is already there, which is how a repeated field is
        // caught.
        if (!name || !value || !fields.emplace(*name, *value).second) return std::nullopt;
        start = end + 1;
    }
    return fields;
}

// Map keys are distinct, so equal counts plus every field being a listed name mean the two sets
// are the same. Callers may then use at() on those names without it throwing.
bool has_exactly(const std::map<std::string, std::string>& fields, std::set<std::string> names) {
    if (fields.size() != names.size()) return false;
    return std::all_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return names.count(field.first) != 0; });
}

}  // namespace

// Held by shared_ptr in the handlers and in OAuthRoutes, so it lives as long as either needs it.
// The mutex guards all the other members, the random generator included.
struct OAuthRoutes::State {
    mutable std::mutex mutex;
    std::mt19937_64 random{std::random_device{}()};
    AuthorizeMode mode = AuthorizeMode::approve;
    bool omit_scope = false;
    bool omit_refresh_token = false;
    bool large_tokens = false;
    std::vector<std::string> scopes = all_scopes();
    int64_t expires_in = 3600;
    std::map<std::string, IssuedCode> codes;
    // Live refresh token -> the access token issued with it.
    std::map<std::string, std::string> refresh_tokens;
    int refresh_calls = 0;
    std::vector<std::string> revoked;
    std::vector<std::string> issued;
    std::string last_access;
    std::string last_refresh;

    // Callers hold the lock.
    std::string opaque(size_t size) {
        static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // sizeof counts the closing zero byte: 62 letters and digits make 63, and both ends of the
        // range are included, so the last index is 61.
        std::uniform_int_distribution<size_t> pick(0, sizeof(kChars) - 2);
        std::string text;
        for (size_t i = 0; i < size; ++i) text += kChars[pick(random)];
        // Recorded here, at the single place where secrets are made, so issued_secrets() cannot
        // miss one.
        issued.push_back(text);
        return text;
    }
    // Only access and refresh tokens go through here. Authorization codes call opaque() directly
    // and stay short when large tokens are on.
    std::string token() { return opaque(large_tokens ? kLargeTokenChars : kTokenChars); }
};

void OAuthRoutes::set_authorize_mode(AuthorizeMode mode) {
    std::lock_guard lock(state_->mutex);
    state_->mode = mode;
}
void OAuthRoutes::set_omit_scope(bool omit) {
    std::lock_guard lock(state_->mutex);
    state_->omit_scope = omit;
}
void OAuthRoutes::set_omit_refresh_token(bool omit) {
    std::lock_guard lock(state_->mutex);
    state_->omit_refresh_token = omit;
}
void OAuthRoutes::set_large_tokens(bool large) {
    std::lock_guard lock(state_->mutex);
    state_->large_tokens = large;
}
// Takes effect with the next token issued; issue() reads the list for both the registration and
// the "scope" answer.
void OAuthRoutes::set_token_scopes(std::vector<std::string> scopes) {
    std::lock_guard lock(state_->mutex);
    state_->scopes = std::move(scopes);
}
void OAuthRoutes::set_expires_in(int64_t seconds) {
    std::lock_guard lock(state_->mutex);
    state_->expires_in = seconds;
}
// Counts refused grants too, such as an unknown refresh token, but not forms with missing or extra
// fields.
int OAuthRoutes::refresh_calls() const {
    std::lock_guard lock(state_->mutex);
    return state_->refresh_calls;
}
// Hands out a copy made under the lock, so the caller can read it while requests go on.
std::vector<std::string> OAuthRoutes::revoked_tokens() const {
    std::lock_guard lock(state_->mutex);
    return state_->revoked;
}
std::vector<std::string> OAuthRoutes::issued_secrets() const {
    std::lock_guard lock(state_->mutex);
    return state_->issued;
}
std::string OAuthRoutes::last_access_token() const {
    std::lock_guard lock(state_->mutex);
    return state_->last_access;
}
std::string OAuthRoutes::last_refresh_token() const {
    std::lock_guard lock(state_->mutex);
    return state_->last_refresh;
}

namespace {

using State = OAuthRoutes::State;

// A missing parameter reads as empty text and so fails its check. All checks run before the lock
// and before any code is made, and a failed one answers 400 without redirecting.
Reply authorize(const RouteCall& call, State& state) {
    const auto value = [&](const char* name) { return call.query(name).value_or(""); };
    const std::string redirect = value("redirect_uri");
    const std::string challenge = value("code_challenge");
    const std::string sent_state = value("state");
    if (value("response_type") != "code") return Reply::error(400, "response_type must be code");
    if (value("client_id") != auth::DEFAULT_CLIENT_ID) return Reply::error(400, "unknown client_id");
    if (!is_redirect_uri(redirect)) return Reply::error(400, "redirect_uri is not the loopback callback");
    if (value("scope").empty() || sent_state.empty())
        return Reply::error(400, "scope and state are required");
    if (challenge.size() != kPkceChars || !is_base64url(challenge))
        return Reply::error(400, "bad code_challenge");
    if (value("code_challenge_method") != "S256")
        return Reply::error(400, "code_challenge_method must be S256");

    std::lock_guard lock(state.mutex);
    Reply reply;
    if (state.mode == AuthorizeMode::no_redirect) {
        reply.body = "<html><body><h1>Sign in to Vardant</h1></body></html>";
        reply.content_type = "text/html";
        return reply;
    }
    std::string query;
    // A refusal still carries the state back unchanged, but no code is made or stored.
    if (state.mode == AuthorizeMode::deny) {
        query = "error=access_denied&state=" + sent_state;
    } else {
        const std::string code = state.opaque(kTokenChars);
        // Ties the code to this challenge and redirect address; exchange_code() demands a match on
        // both.
        state.codes[code] = IssuedCode{challenge, redirect, value("scope"), false};
        // Tampering changes only the state: "abc" comes back as "tampered-abc", while the code
        // itself is real and stored.
        query = "code=" + code + "&state=" + (state.mode == AuthorizeMode::tamper ? "tampered-" : "") +
                sent_state;
    }
    reply.status = 302;
    reply.headers = {{"Location", redirect + "?" + query}};
    reply.content_type = "text/html";
    return reply;
}

// Issues an access token that goes with `refresh_token`, registers it and
// builds the answer; `send_refresh` puts the refresh token in it. Callers hold the lock.
Reply issue(FakeService& service, State& state, const std::string& refresh_token, bool send_refresh) {
    const std::string access = state.token();
    service.add_token(access, state.scopes, kUserId);
    // Overwrites the entry when the same refresh token is kept, so the next refresh revokes the
    // newest access token and not an older one.
    state.refresh_tokens[refresh_token] = access;
    state.last_access = access;
    state.last_refresh = refresh_token;
    Json answer = Json::object();
    answer["access_token"] = access;
    if (send_refresh) answer["refresh_token"] = refresh_token;
    answer["expires_in"] = state.expires_in;
    answer["token_type"] = "Bearer";
    if (!state.omit_scope) answer["scope"] = join(state.scopes);
    return Reply::json(answer);
}

Reply exchange_code(FakeService& service, State& state, const std::map<std::string, std::string>& form) {
    // Runs before the code is looked up, so a malformed form does not use the code up.
    if (!has_exactly(form, {"grant_type", "code", "client_id", "redirect_uri", "code_verifier"})) {
        return oauth_error("invalid_request");
    }
    std::lock_guard lock(state.mutex);
    const auto it = state.codes.find(form.at("code"));
    if (it == state.codes.end() || it->second.used) return oauth_error("invalid_grant");
    it->second.used = true;  // a code is good for one try, right or wrong
    const std::string& verifier = form.at("code_verifier");
    // Hashing the verifier must reproduce the challenge stored at authorize time, which shows that
    // both requests come from the same client.
    if (form.at("client_id") != auth::DEFAULT_CLIENT_ID ||
        form.at("redirect_uri") != it->second.redirect_uri || verifier.size() < kPkceChars ||
        base64url(sha256(verifier)) != it->second.challenge) {
        return oauth_error("invalid_grant");
    }
    // The refresh token is made first and the access token inside issue(), so issued_secrets()
    // lists them in that order.
    return issue(service, state, state.token(), true);
}

Reply refresh(FakeService& service, State& state, const std::map<std::string, std::string>& form) {
    if (!has_exactly(form, {"grant_type", "refresh_token", "client_id"}))
        return oauth_error("invalid_request");
    std::lock_guard lock(state.mutex);
    ++state.refresh_calls;
    const auto it = state.refresh_tokens.find(form.at("refresh_token"));
    if (form.at("client_id") != auth::DEFAULT_CLIENT_ID || it == state.refresh_tokens.end()) {
        return oauth_error("invalid_grant");
    }
    // The old access token ends with every successful refresh, whether or not the refresh token
    // changes.
    service.revoke_token(it->second);
    // Passes the map's own key by reference. issue() only assigns to that existing entry, so the
    // reference stays valid; erasing must not come before this line.
    if (state.omit_refresh_token) return issue(service, state, it->first, false);
    // With rotation a refresh token works once; sending it again gives invalid_grant.
    state.refresh_tokens.erase(it);
    return issue(service, state, state.token(), true);
}

// The checks every POST of the sign-in makes first; the form when they pass.
std::variant<std::map<std::string, std::string>, Reply> checked_form(const FakeService& service,
                                                                     const RouteCall& call) {
    const auto type = call.request.header("Content-Type");
    if (!type || type->rfind(kFormType, 0) != 0) return oauth_error("invalid_request");
    // A request without an Origin header compares unequal to the site's address and is refused
    // too.
    if (call.request.header("Origin") != service.site_base()) return oauth_error("invalid_request");
    auto form = parse_form(call.request.body);
    if (!form) return oauth_error("invalid_request");
    return std::move(*form);
}

}  // namespace

std::shared_ptr<OAuthRoutes> add_oauth_routes(FakeService& service) {
    auto state = std::make_shared<State>();

    auto authorize_route = route("GET", "/api/oauth/authorize", Access::open,
                                 [state](const RouteCall& call) { return authorize(call, *state); });
    for (const char* name : {"response_type", "client_id", "redirect_uri", "scope", "state", "code_challenge",
                             "code_challenge_method"}) {
        authorize_route.query.push_back({name, true});
    }
    service.add_route(authorize_route);

    // The handler copies the shared_ptr, so the state survives even if the caller drops the
    // returned OAuthRoutes. The service is held by reference only.
    auto token = route("POST", "/api/oauth/token", Access::open, [&service, state](const RouteCall& call) {
        auto form = checked_form(service, call);
        if (auto* refused = std::get_if<Reply>(&form)) return *refused;
        const auto& fields = std::get<0>(form);
        const auto grant = fields.find("grant_type");
        if (grant == fields.end()) return oauth_error("invalid_request");
        if (grant->second == "authorization_code") return exchange_code(service, *state, fields);
        if (grant->second == "refresh_token") return refresh(service, *state, fields);
        return oauth_error("unsupported_grant_type");
    });
    // checked_form() inspects the content type itself and answers a wrong one with the sign-in's
    // own error shape.
    token.body = BodyKind::any;
    service.add_route(token);

    auto revoke = route("POST", "/api/oauth/revoke", Access::open, [&service, state](const RouteCall& call) {
        auto form = checked_form(service, call);
        if (auto* refused = std::get_if<Reply>(&form)) return *refused;
        const auto& fields = std::get<0>(form);
        if (!has_exactly(fields, {"token", "client_id"}) ||
            fields.at("client_id") != auth::DEFAULT_CLIENT_ID) {
            return oauth_error("invalid_request");
        }
        std::lock_guard lock(state->mutex);
        const std::string& revoked = fields.at("token");
        // Recorded whether or not the token is known, and the answer is the same in both cases.
        state->revoked.push_back(revoked);
        service.revoke_token(revoked);
        // Keys here are refresh tokens, so for an access token this erases nothing.
        state->refresh_tokens.erase(revoked);
        return Reply{};
    });
    revoke.body = BodyKind::any;
    service.add_route(revoke);

    service.add_route(signed_route("GET", "/api/oauth/userinfo", "", [](const RouteCall& call) {
        return Reply::json(
            Json{{"id", std::stoll(call.user_id)}, {"username", "tester"}, {"avatar", "9b2f4c1d"}});
    }));
    return std::make_shared<OAuthRoutes>(state);
}

}  // namespace vardant::fake
