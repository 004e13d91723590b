#pragma once
// A credential store in memory for tests, with the failures a real store
// shows: no store at all, a refused write, an unreadable entry.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "client/platform/credential_backend.h"

namespace vardant::platform {

enum class CredentialFailure { none, no_backend, write_refused, read_error };

class MemoryCredentialBackend : public CredentialBackend {
public:
    CredentialRead read(const std::string& service, const std::string& account) override;
    CredentialResult write(const std::string& service, const std::string& account,
                           const std::string& secret) override;
    CredentialResult remove(const std::string& service, const std::string& account) override;

    void set_failure(CredentialFailure failure);
    // What the entry holds, bypassing any injected failure.
    std::optional<std::string> entry(const std::string& service, const std::string& account) const;
    void set_entry(const std::string& service, const std::string& account, std::string secret);
    int writes() const;
    int removals() const;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    CredentialFailure failure_ = CredentialFailure::none;
    int writes_ = 0;
    int removals_ = 0;
};

}  // namespace vardant::platform
