/*
 * Validates, repairs, decodes and encodes UTF-8. One private function judges the sequence at a
 * position and returns a positive length for good bytes and a negative one for bad bytes.
 * Validation, lossy decoding and next_code_point rest on it, so they agree on where a sequence
 * ends. The first two also jump over ASCII runs eight bytes at a time.
 */
#include "client/core/utf8.h"

#include <cstdint>
#include <cstring>

namespace vardant {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `pos`, or of its maximal subpart
// negated (at least -1) when it is ill-formed. Table 3-7 of Unicode.
int sequence_length(std::string_view bytes, size_t pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) return 1;
    int need = 0;
    // Allowed range of the next byte. Some lead bytes narrow it for the second byte only; the loop
    // then resets it.
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        // A smaller second byte would spell a value below U+0800 in three bytes, an overlong form.
        // The 0x90 bound for F0 does the same below U+10000.
        if (lead == 0xE0) lower = 0xA0;
        if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        if (lead == 0xF0) lower = 0x90;
        if (lead == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
        return -1;
    }
    int taken = 1;
    for (; taken <= need; ++taken) {
        if (pos + taken >= bytes.size()) return -taken;
        const auto next = static_cast<unsigned char>(bytes[pos + taken]);
        // The offending byte is not counted. E2 82 41 returns -2, so the first two bytes become
        // one U+FFFD and the "A" is read on its own.
        if (next < lower || next > upper) return -taken;
        lower = 0x80;
        upper = 0xBF;
    }
    return taken;
}

// Index of the first byte at or after `pos` that is not ASCII, or the size.
size_t skip_ascii(std::string_view bytes, size_t pos) {
    constexpr uint64_t kHighBits = 0x8080808080808080ULL;
    while (pos + 8 <= bytes.size()) {
        uint64_t word;
        // memcpy allows a read at any alignment. The mask is the same in each byte, so byte order
        // does not matter; the byte loop below finds the exact position.
        std::memcpy(&word, bytes.data() + pos, 8);
        if (word & kHighBits) break;
        pos += 8;
    }
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
    return pos;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    size_t pos = skip_ascii(bytes, 0);
    while (pos < bytes.size()) {
        const int length = sequence_length(bytes, pos);
        if (length < 0) return false;
        pos = skip_ascii(bytes, pos + static_cast<size_t>(length));
    }
    return true;
}

void decode_utf8_lossy(std::string_view bytes, std::string& out) {
    // `bytes` must not view into `out`, whose content is dropped here before the input is read.
    out.clear();
    size_t pos = skip_ascii(bytes, 0);
    if (pos == bytes.size()) {
        out.assign(bytes);
        return;
    }
    // Only a first guess: a single bad byte grows to the three bytes of U+FFFD, so the string may
    // still have to grow.
    out.reserve(bytes.size() + 8);
    out.append(bytes.substr(0, pos));
    while (pos < bytes.size()) {
        const int length = sequence_length(bytes, pos);
        if (length > 0) {
            out.append(bytes.substr(pos, static_cast<size_t>(length)));
            pos += static_cast<size_t>(length);
        } else {
            out.append(kReplacement);
            pos += static_cast<size_t>(-length);
        }
        const size_t ascii_end = skip_ascii(bytes, pos);
        out.append(bytes.substr(pos, ascii_end - pos));
        pos = ascii_end;
    }
}

std::string_view well_formed_utf8(std::string_view bytes, std::string& storage) {
    if (is_valid_utf8(bytes)) return bytes;
    decode_utf8_lossy(bytes, storage);
    return storage;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    decode_utf8_lossy(bytes, out);
    return out;
}

char32_t next_code_point(std::string_view bytes, size_t& pos) {
    // `pos` must be below the size, because the lead byte is read without a check.
    const int length = sequence_length(bytes, pos);
    if (length < 0) {
        pos += static_cast<size_t>(-length);
        return 0xFFFD;
    }
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(bytes[pos + i]) & 0x3F);
    pos += static_cast<size_t>(length);
    return code;
}

void append_utf8(std::string& out, char32_t code_point) {
    auto c = static_cast<uint32_t>(code_point);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;  // never write ill-formed text
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 splits into 3 and 0x29, which gives C3 A9; the longer forms add further groups of
        // six bits.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace vardant
