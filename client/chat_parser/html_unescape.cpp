#include "client/chat_parser/html_unescape.h"

#include <algorithm>
#include <cstdint>

#include "client/chat_parser/html_named_references.h"
#include "client/core/utf8.h"

namespace vardant::chat {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The longest name of the table that `rest` starts with. Names sharing a
// prefix are adjacent in the sorted table and a name sorts before its
// extensions, so the range is narrowed one character at a time.
const HtmlNamedReference* longest_named_reference(std::string_view rest) {
    const HtmlNamedReference* first = std::begin(HTML_NAMED_REFERENCES);
    const HtmlNamedReference* last = std::end(HTML_NAMED_REFERENCES);
    const HtmlNamedReference* best = nullptr;
    for (size_t k = 0; first != last; ++k) {
        if (first->name.size() == k) best = first++;  // the name is exactly the first k characters
        if (k == rest.size() || k == HTML_NAMED_REFERENCE_MAX_LENGTH) break;
        const char c = rest[k];
        first = std::lower_bound(first, last, c,
                                 [k](const HtmlNamedReference& r, char ch) { return r.name[k] < ch; });
        last = std::upper_bound(first, last, c,
                                [k](char ch, const HtmlNamedReference& r) { return ch < r.name[k]; });
    }
    return best;
}

// Code points 0x80 to 0x9F as windows-1252 reads them; 0 where it has none.
constexpr char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t numeric_reference_value(uint32_t number) {
    if (number == 0 || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) return 0xFFFD;
    if (number >= 0x80 && number <= 0x9F && kC1Replacements[number - 0x80] != 0) {
        return kC1Replacements[number - 0x80];
    }
    // Other controls and noncharacters are parse errors that keep their value.
    return number;
}

// Decodes the numeric reference whose "#" is at `pos`; answers the position
// after it, or `pos` when no digit follows (then it is no reference).
size_t decode_numeric(std::string_view text, size_t pos, std::string& out) {
    size_t i = pos + 1;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const size_t digits_start = i;
    uint32_t number = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hex_value(text[i]) : (is_ascii_digit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) break;
        // Saturates above the Unicode range: any such number is U+FFFD.
        number = std::min<uint32_t>(number * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
    }
    if (i == digits_start) return pos;
    if (i < text.size() && text[i] == ';') ++i;
    append_utf8(out, numeric_reference_value(number));
    return i;
}

}  // namespace

std::string html_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t amp = text.find('&', pos);
        if (amp == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, amp - pos));
        pos = amp + 1;
        if (pos < text.size() && text[pos] == '#') {
            const size_t after = decode_numeric(text, pos, out);
            if (after != pos) {
                pos = after;
                continue;
            }
        } else if (pos < text.size() && (is_ascii_alpha(text[pos]) || is_ascii_digit(text[pos]))) {
            if (const HtmlNamedReference* ref = longest_named_reference(text.substr(pos))) {
                out.append(ref->text);
                pos += ref->name.size();
                continue;
            }
        }
        out.push_back('&');  // no reference: the ampersand and what follows stay
    }
    return out;
}

}  // namespace vardant::chat
