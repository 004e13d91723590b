/*
 * Saves, loads and clears the token pair as one secret in the platform's credential store, using
 * the JSON text of token_json. Backend failures come back as a result or a log line.
 */
#include "client/auth/token_store.h"

#include "client/auth/token_json.h"
#include "client/core/logger.h"
#include "client/platform/credential_backend.h"

namespace vardant::auth {

namespace {

// Save, load and clear must use the same two names, or they would not reach the same entry.
const std::string kService(TokenStore::SERVICE_NAME);
const std::string kAccount(TokenStore::TOKEN_KEY);

}  // namespace

StoreResult TokenStore::save(const TokenSet& tokens) {
    const auto result = backend_->write(kService, kAccount, token_set_json(tokens));
    return {result.ok(), result.error};
}

std::optional<TokenSet> TokenStore::load() {
    const auto read = backend_->read(kService, kAccount);
    // Just a failing store is logged. A missing or empty entry gives nothing silently, as before a
    // first sign-in.
    if (read.status == platform::CredentialStatus::failed) {
        log::get_logger("Auth").warning("Cannot read the stored tokens: {}", read.error);
        return std::nullopt;
    }
    // A damaged text is not described: parser messages quote the text around the fault.
    if (read.status != platform::CredentialStatus::ok || read.secret.empty()) return std::nullopt;
    return parse_token_set_json(read.secret);
}

StoreResult TokenStore::clear() {
    const auto result = backend_->remove(kService, kAccount);
    // Any status but failed counts as cleared, a missing entry included.
    if (result.status == platform::CredentialStatus::failed) return {false, result.error};
    return {};
}

}  // namespace vardant::auth
