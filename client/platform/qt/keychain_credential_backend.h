#pragma once
// The operating system's credential store through QtKeychain: the Secret
// Service elsewhere, the Credential Manager on Windows. Jobs run on the one
// credential-store thread; callers on any thread block on the result for a
// bounded time, and a wait that runs out counts as a failure. A Qt
// application object must exist. The plaintext fallback is never enabled: a
// system without a store fails instead of keeping secrets in the clear.
#include <chrono>

#include "client/platform/credential_backend.h"

namespace vardant::platform {

class KeychainCredentialBackend : public CredentialBackend {
public:
    explicit KeychainCredentialBackend(std::chrono::milliseconds wait = std::chrono::seconds(10));

    CredentialRead read(const std::string& service, const std::string& account) override;
    CredentialResult write(const std::string& service, const std::string& account,
                           const std::string& secret) override;
    CredentialResult remove(const std::string& service, const std::string& account) override;

private:
    std::chrono::milliseconds wait_;
};

}  // namespace vardant::platform
