/*
 * Escapes text byte by byte for paths, queries and form bodies, and decides whether a base address
 * may receive credentials. The public encoders share one loop and differ in how they write a blank
 * and in what they do to the text beforehand. The address check takes the address apart in order,
 * scheme, authority, then host, and compares the host with the loopback forms. All of it works on
 * the text alone: no name is resolved, and no state is kept between calls.
 */
#include "client/api/url_encoding.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vardant::api {

namespace {

// ASCII classes by hand: the <cctype> ones follow the process locale.
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// High half first: the byte 0xE9 gives kHex[14] and kHex[9], so "%E9".
void append_escaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

std::string encode(std::string_view value, bool blank_as_plus) {
    std::string out;
    // Worst case, every byte becomes three characters, so the loop never reallocates.
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out += ch;
        } else if (c == ' ' && blank_as_plus) {
            out += '+';
        } else {
            append_escaped(out, c);
        }
    }
    return out;
}

std::string join_pairs(const std::vector<std::pair<std::string, std::string>>& pairs, bool blank_as_plus) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // After the first pair the text holds at least "=", so the separator is right even when a
        // name and its value are both empty.
        if (!out.empty()) out += '&';
        out += encode(name, blank_as_plus);
        out += '=';
        out += encode(value, blank_as_plus);
    }
    return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

bool is_loopback_ipv4(std::string_view host) {
    std::array<int, 4> parts{};
    size_t index = 0;
    const char* pos = host.data();
    const char* end = host.data() + host.size();
    while (index < parts.size()) {
        // from_chars would accept a minus sign, so each part must start with a digit.
        if (pos == end || !is_digit(static_cast<unsigned char>(*pos))) return false;
        const auto [next, ec] = std::from_chars(pos, end, parts[index]);
        // The length test also turns down zero-padded parts such as "0127", whose value alone
        // would pass.
        if (ec != std::errc{} || parts[index] > 255 || next - pos > 3) return false;
        pos = next;
        ++index;
        if (index < parts.size()) {
            if (pos == end || *pos != '.') return false;
            ++pos;
        }
    }
    return pos == end && parts[0] == 127;
}

// The host of an absolute address, without user information and port; IPv6
// hosts keep their brackets.
std::string_view host_of(std::string_view authority) {
    // The last "@" ends the user information, so "localhost@b" has the host "b".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{} : authority.substr(0, close + 1);
    }
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::string encode_path_segment(std::string_view value) {
    // Dots are unreserved, so encode() would leave ".." as it is; here it becomes "%2E%2E". An
    // empty value goes on to encode() and stays empty.
    if (!value.empty() && value.find_first_not_of('.') == std::string_view::npos) {
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) out += "%2E";
        return out;
    }
    return encode(value, false);
}

std::string encode_query_value(std::string_view value) { return encode(value, false); }

std::string encode_form_value(std::string_view value) { return encode(value, true); }

std::string encode_query(const std::vector<std::pair<std::string, std::string>>& pairs) {
    return join_pairs(pairs, false);
}

std::string encode_form(const std::vector<std::pair<std::string, std::string>>& pairs) {
    return join_pairs(pairs, true);
}

std::string encode_name_segment(std::string_view name) {
    std::string tilded(name);
    // "~" is unreserved and survives the encoding: "A B" ends as "A~B".
    std::replace(tilded.begin(), tilded.end(), ' ', '~');
    return encode_path_segment(tilded);
}

bool is_secure_or_loopback(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return false;
    const auto scheme = url.substr(0, scheme_end);
    if (equals_ignoring_case(scheme, "https")) return true;
    if (!equals_ignoring_case(scheme, "http")) return false;
    auto authority = url.substr(scheme_end + 3);
    // The cut comes before host_of() looks for "@"; otherwise "a/@localhost" would count as
    // localhost instead of "a".
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const auto host = host_of(authority);
    return equals_ignoring_case(host, "localhost") || host == "[::1]" || is_loopback_ipv4(host);
}

std::string strip_trailing_slash(std::string url) {
    // Just one slash goes: "a//" becomes "a/".
    if (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace vardant::api
