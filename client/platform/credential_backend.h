#pragma once
// Access to one generic entry of the operating system's credential store,
// named by service and account. "Not found" is an answer of its own: callers
// must tell a missing entry from a store that could not be reached.
#include <string>

namespace vardant::platform {

enum class CredentialStatus { ok, not_found, failed };

struct CredentialResult {
    CredentialStatus status = CredentialStatus::ok;
    // Why it failed, in the store's words; never holds the secret.
    std::string error;

    bool ok() const { return status == CredentialStatus::ok; }
};

struct CredentialRead {
    CredentialStatus status = CredentialStatus::ok;
    std::string secret;
    std::string error;
};

class CredentialBackend {
public:
    virtual ~CredentialBackend() = default;
    virtual CredentialRead read(const std::string& service, const std::string& account) = 0;
    // Replaces what the entry held.
    virtual CredentialResult write(const std::string& service, const std::string& account,
                                   const std::string& secret) = 0;
    virtual CredentialResult remove(const std::string& service, const std::string& account) = 0;
};

}  // namespace vardant::platform
