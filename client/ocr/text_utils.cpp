/*
 * Decodes UTF-8 strictly into code points, encodes code points back, and lower-cases text by
 * running every character through that round trip.
 */
#include "client/ocr/text_utils.h"

#include "client/core/unicode_text.h"
#include "client/core/utf8.h"

namespace vardant::ocr {
namespace {

constexpr char32_t kReplacement = 0xfffd;

}  // namespace

std::u32string to_code_points(std::string_view utf8) {
    std::u32string out;
    // One byte yields at most one code point, so the byte count is an upper bound.
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        std::size_t length = b < 0x80             ? 1
                             : (b & 0xe0) == 0xc0 ? 2
                             : (b & 0xf0) == 0xe0 ? 3
                             : (b & 0xf8) == 0xf0 ? 4
                                                  : 0;
        char32_t cp = length == 1 ? b : length == 2 ? (b & 0x1f) : length == 3 ? (b & 0x0f) : (b & 0x07);
        // Checked before the loop, so a sequence cut short by the end of the text is refused
        // without reading past it.
        bool valid = length > 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (p[i + k] & 0xc0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3f);
        }
        // The smallest code point each length may carry, indexed by length. The bytes C0 80 decode
        // to 0, below 0x80, and are refused as overlong.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (cp < kMin[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) valid = false;
        if (!valid) {
            out.push_back(kReplacement);
            // Only one byte is skipped, so E2 82 41 gives two U+FFFD and then "A".
            ++i;
            continue;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::string to_utf8(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (char32_t c : code_points) append_utf8(out, c);
    return out;
}

std::u32string lower_code_points(std::string_view utf8) {
    std::u32string text = to_code_points(utf8);
    for (char32_t& c : text) c = lower_code_point(c);
    return text;
}

std::string lower_utf8(std::string_view utf8) { return to_utf8(lower_code_points(utf8)); }

}  // namespace vardant::ocr
