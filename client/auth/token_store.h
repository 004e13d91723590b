#pragma once
// Keeps the token pair between runs in one generic entry of the credential
// store. It has no lock of its own: the OAuth client serialises its calls
// with its token changes.
#include <optional>
#include <string>
#include <string_view>

#include "client/auth/token_set.h"

namespace vardant::platform {
class CredentialBackend;
}

namespace vardant::auth {

struct StoreResult {
    bool ok = true;
    // The store's reason; never holds a token.
    std::string error;
};

class TokenStore {
public:
    static constexpr std::string_view SERVICE_NAME = "VardantClient";
    static constexpr std::string_view TOKEN_KEY = "oauth_tokens";

    explicit TokenStore(platform::CredentialBackend& backend) : backend_(&backend) {}

    // Replaces the entry with the pair's JSON text.
    StoreResult save(const TokenSet& tokens);
    // Nothing when there is no entry, it is empty or damaged, or the store
    // cannot be read.
    std::optional<TokenSet> load();
    // A missing entry is not an error.
    StoreResult clear();

private:
    platform::CredentialBackend* backend_;
};

}  // namespace vardant::auth
