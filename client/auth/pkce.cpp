/*
 * Makes the random texts and the hashed challenge for a PKCE sign-in. Both random texts and the
 * SHA-256 digest are 32 bytes and go through the same base64url encoder, so each comes out as 43
 * characters. The challenge is computed from the verifier's text, not from the random bytes behind
 * it.
 */
#include "client/auth/pkce.h"

#include "client/core/sha256.h"
#include "client/platform/secure_random.h"

namespace vardant::auth {

namespace {

constexpr size_t kRandomBytes = 32;

std::string random_text() { return base64url_encode(platform::secure_random_bytes(kRandomBytes)); }

}  // namespace

std::string base64url_encode(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact output length, rounded up: 32 bytes give (128 + 2) / 3 = 43.
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep bytes from 0x80 up from being sign-extended over their neighbours. "Man"
        // becomes 0x4D616E and then "TWFu".
        const uint32_t group = (static_cast<unsigned char>(bytes[i]) << 16) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                               static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += kAlphabet[(group >> 6) & 0x3F];
        out += kAlphabet[group & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two characters and two bytes give three, with zero bits filling the
    // last: "M" becomes "TQ", "Ma" becomes "TWE".
    if (rest > 0) {
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        if (rest == 2) out += kAlphabet[(group >> 6) & 0x3F];
    }
    return out;
}

std::string generate_code_verifier() { return random_text(); }

std::string generate_code_challenge(std::string_view verifier) {
    const auto digest = sha256(verifier);
    return base64url_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string generate_state() { return random_text(); }

}  // namespace vardant::auth
