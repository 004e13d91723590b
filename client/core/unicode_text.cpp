/*
 * Walks UTF-8 text by character to count, cut, lower-case and trim it. Counting and cutting only
 * look for bytes that are not continuation bytes, so they decode nothing. The two lower-casing
 * functions share one loop that first makes the text well-formed, and differ in how they store
 * each code point. Cutting and trimming return views into the caller's text, which must outlive
 * them.
 */
#include "client/core/unicode_text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <utility>

#include "client/core/utf8.h"

namespace vardant {
namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// glibc's C.UTF-8 carries the Unicode simple case mappings; without it only
// ASCII letters are lowered.
locale_t unicode_ctype() {
    // Created once, on first use, and kept for the life of the process. newlocale returns null
    // when the locale is not installed, and lower then leaves non-ASCII characters as they are.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char32_t lower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    const locale_t locale = unicode_ctype();
    return locale ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

}  // namespace

size_t count_code_points(std::string_view utf8) {
    size_t count = 0;
    for (char byte : utf8) count += is_continuation(byte) ? 0 : 1;
    return count;
}

std::string_view first_code_points(std::string_view utf8, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (is_continuation(utf8[i])) continue;
        // Cuts before the first byte of the character after the last wanted one. For "éa" and a
        // count of 1, byte 0 raises `seen` to 1, byte 1 is a continuation, and byte 2 returns the
        // first two bytes.
        if (seen++ == count) return utf8.substr(0, i);
    }
    return utf8;
}

namespace {

// Calls `on_code_point` with each lower-cased code point of `utf8`.
template <typename Emit>
void for_each_lower_code_point(std::string_view utf8, Emit&& on_code_point) {
    std::string decoded;
    // The view may now point into `decoded`, which therefore has to live as long as the loop.
    utf8 = well_formed_utf8(utf8, decoded);
    for (size_t pos = 0; pos < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        if (byte < 0x80) {
            on_code_point(static_cast<char32_t>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
            ++pos;
            continue;
        }
        on_code_point(lower(next_code_point(utf8, pos)));
    }
}

}  // namespace

std::string lower_text(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for_each_lower_code_point(utf8, [&out](char32_t c) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            append_utf8(out, c);
    });
    return out;
}

void lower_code_points(std::string_view utf8, std::u32string& out) {
    out.clear();
    // An upper bound, as each code point takes at least one input byte.
    out.reserve(utf8.size());
    for_each_lower_code_point(utf8, [&out](char32_t c) { out.push_back(c); });
}

char32_t lower_code_point(char32_t c) { return lower(c); }

std::string_view trim_white_space(std::string_view text) {
    constexpr std::string_view kSpace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

namespace {

// One code point at `at` and its length in bytes; a byte that starts no
// well-formed sequence reads as U+FFFD, which is never white space.
std::pair<char32_t, size_t> code_point_at(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    char32_t value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {0xFFFD, 1};
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the text
    // is not read past it.
    if (at + length > text.size()) return {0xFFFD, 1};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0xFFFD, 1};
        // Each continuation byte adds six bits: E3 80 80 starts as 3, becomes 0xC0, then 0x3000,
        // the ideographic space.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    return {value, length};
}

}  // namespace

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view strip_white_space(std::string_view utf8) {
    // These start values mean that nothing was kept: empty or all-white text leaves begin >= end
    // and gives an empty view. For " a " they become 1 and 2.
    size_t begin = utf8.size();
    size_t end = 0;
    for (size_t at = 0; at < utf8.size();) {
        const auto [c, length] = code_point_at(utf8, at);
        if (!is_white_space(c)) {
            begin = std::min(begin, at);
            end = at + length;
        }
        at += length;
    }
    return begin >= end ? std::string_view() : utf8.substr(begin, end - begin);
}

}  // namespace vardant
