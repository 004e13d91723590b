/*
 * Keeps secrets in a map keyed by service and account, under one mutex. The failure a test sets is
 * checked before the map is touched and lasts until set_failure changes it; entry() and
 * set_entry() go past it, so a test can prepare and inspect the store while it is failing.
 */
#include "client/platform/fake/memory_credential_backend.h"

namespace vardant::platform {

namespace {

constexpr const char* kNoBackend = "No keychain service available";

}  // namespace

CredentialRead MemoryCredentialBackend::read(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    // no_backend stops read, write and remove alike, while read_error stops reading only: an
    // unreadable entry can still be overwritten or removed.
    if (failure_ == CredentialFailure::no_backend) return {CredentialStatus::failed, {}, kNoBackend};
    if (failure_ == CredentialFailure::read_error)
        return {CredentialStatus::failed, {}, "The entry cannot be read"};
    const auto it = entries_.find({service, account});
    // A missing entry has its own status, so the caller can tell it from a store that failed.
    if (it == entries_.end()) return {CredentialStatus::not_found, {}, "Entry not found"};
    return {CredentialStatus::ok, it->second, {}};
}

CredentialResult MemoryCredentialBackend::write(const std::string& service, const std::string& account,
                                                const std::string& secret) {
    std::lock_guard lock(mutex_);
    if (failure_ == CredentialFailure::no_backend) return {CredentialStatus::failed, kNoBackend};
    if (failure_ == CredentialFailure::write_refused)
        return {CredentialStatus::failed, "The store refused the entry"};
    // Replaces a secret already there. Refused writes have returned above, so writes_ counts only
    // those that were stored.
    entries_[{service, account}] = secret;
    ++writes_;
    return {};
}

CredentialResult MemoryCredentialBackend::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    if (failure_ == CredentialFailure::no_backend) return {CredentialStatus::failed, kNoBackend};
    // Counted before the erase, so removing a missing entry counts too, but an attempt without a
    // backend does not.
    ++removals_;
    if (entries_.erase({service, account}) == 0) return {CredentialStatus::not_found, "Entry not found"};
    return {};
}

void MemoryCredentialBackend::set_failure(CredentialFailure failure) {
    std::lock_guard lock(mutex_);
    failure_ = failure;
}

std::optional<std::string> MemoryCredentialBackend::entry(const std::string& service,
                                                          const std::string& account) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find({service, account});
    // Nothing means no entry, which differs from an entry holding an empty secret.
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void MemoryCredentialBackend::set_entry(const std::string& service, const std::string& account,
                                        std::string secret) {
    std::lock_guard lock(mutex_);
    // Leaves writes_ alone, so entries a test prepares do not mix with the writes it counts.
    entries_[{service, account}] = std::move(secret);
}

int MemoryCredentialBackend::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

int MemoryCredentialBackend::removals() const {
    std::lock_guard lock(mutex_);
    return removals_;
}

}  // namespace vardant::platform
