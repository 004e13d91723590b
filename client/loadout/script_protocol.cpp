/*
 * Builds and takes apart frames of length-prefixed fields. encode puts the kind byte before what
 * encode_fields writes, and decode reads that byte and hands the rest to decode_fields. Decoded
 * fields are views into the caller's bytes, so the frame's buffer must outlive them.
 */
#include "client/loadout/script_protocol.h"

#include <charconv>

namespace vardant::loadout::protocol {
namespace {

constexpr std::size_t LENGTH_SIZE = 8;

void append_length(std::string& out, std::uint64_t size) {
    // Lowest byte first on any host: a size of 300 becomes 2C 01 and six zero bytes.
    for (std::size_t i = 0; i < LENGTH_SIZE; ++i) out.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
}

}  // namespace

std::string encode_fields(const std::vector<std::string_view>& fields) {
    std::size_t total = 0;
    for (const auto field : fields) total += LENGTH_SIZE + field.size();
    std::string out;
    out.reserve(total);
    for (const auto field : fields) {
        append_length(out, field.size());
        out.append(field);
    }
    return out;
}

std::optional<std::vector<std::string_view>> decode_fields(std::string_view bytes) {
    std::vector<std::string_view> fields;
    while (!bytes.empty()) {
        if (bytes.size() < LENGTH_SIZE) return std::nullopt;
        std::uint64_t size = 0;
        for (std::size_t i = 0; i < LENGTH_SIZE; ++i)
            size |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
        bytes.remove_prefix(LENGTH_SIZE);
        // Compared in 64 bits before the casts below, so they cannot cut the size short; a
        // truncated last field fails the whole decode.
        if (size > bytes.size()) return std::nullopt;
        fields.push_back(bytes.substr(0, static_cast<std::size_t>(size)));
        bytes.remove_prefix(static_cast<std::size_t>(size));
    }
    return fields;
}

std::string encode(char kind, const std::vector<std::string_view>& fields) {
    return std::string(1, kind) + encode_fields(fields);
}

std::optional<Decoded> decode(std::string_view frame) {
    if (frame.empty()) return std::nullopt;
    auto fields = decode_fields(frame.substr(1));
    if (!fields) return std::nullopt;
    return Decoded{frame[0], std::move(*fields)};
}

std::string milliseconds_field(long long milliseconds) { return std::to_string(milliseconds); }

std::optional<long long> parse_milliseconds(std::string_view field) {
    long long value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The end check refuses trailing text such as "12ms"; empty or overflowing text sets error,
    // and "-5" parses but is negative.
    if (error != std::errc() || end != field.data() + field.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace vardant::loadout::protocol
