/*
 * Wraps Qt's SHA-256 for one-shot and piecewise hashing, with one formatter behind both hex forms.
 * Qt types stay out of the header because Impl is defined only here.
 */
#include "client/core/sha256.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

namespace vardant {

namespace {

std::string to_hex(const QByteArray& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (const char c : digest) {
        // Where char is signed, 0xA7 would be negative and its shift would index before the table.
        // As unsigned it splits into 10 and 7, which gives "a7".
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0x0F]);
    }
    return hex;
}

QByteArrayView view(std::string_view data) {
    return QByteArrayView(data.data(), static_cast<qsizetype>(data.size()));
}

}  // namespace

std::array<unsigned char, 32> sha256(std::string_view data) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(view(data));
    const QByteArray digest = hash.result();
    std::array<unsigned char, 32> out{};
    std::copy_n(reinterpret_cast<const unsigned char*>(digest.constData()), out.size(), out.begin());
    return out;
}

std::string sha256_hex(std::string_view data) {
    return to_hex(QCryptographicHash::hash(view(data), QCryptographicHash::Sha256));
}

struct Sha256Hasher::Impl {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256Hasher::Sha256Hasher() : impl_(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::update(std::string_view data) { impl_->hash.addData(view(data)); }

std::string Sha256Hasher::hex_digest() const { return to_hex(impl_->hash.result()); }

}  // namespace vardant
