#pragma once
// The program's one SHA-256 digest (chat-log fingerprint, PKCE challenge,
// update files).
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace vardant {

std::array<unsigned char, 32> sha256(std::string_view data);
// 64 lower-case hex digits.
std::string sha256_hex(std::string_view data);

// The same digest fed piece by piece, so a large file is never held whole.
class Sha256Hasher {
public:
    Sha256Hasher();
    ~Sha256Hasher();
    Sha256Hasher(const Sha256Hasher&) = delete;
    Sha256Hasher& operator=(const Sha256Hasher&) = delete;

    void update(std::string_view data);
    // The digest as 64 lower-case hex digits; called once, after the last update.
    std::string hex_digest() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace vardant
