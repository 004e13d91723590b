/*
 * Reads a page indicator such as "2/5" into two numbers. The text is cut at its slashes, and both
 * pieces must be plain digits or the whole result is nullopt.
 */
#include "client/ocr/navigator.h"

#include "client/core/unicode_text.h"
#include "client/ocr/text_utils.h"

#include <charconv>

namespace vardant::ocr {
namespace {

std::optional<int> whole_number(std::string_view piece) {
    piece = trim_white_space(piece);
    if (piece.empty()) return std::nullopt;
    // Checked first because from_chars would accept a leading minus sign.
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    int value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Digits alone can still overflow int, which from_chars reports as an error.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::pair<int, int>> SkillsNavigator::parse_pagination_text(std::string_view text) {
    text = trim_white_space(text);
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(slash + 1);
    auto page = whole_number(text.substr(0, slash));
    // Without a second slash, find gives npos and substr takes all of the rest; "2/5/9" yields 2
    // and 5.
    auto pages = whole_number(rest.substr(0, rest.find('/')));
    if (!page || !pages) return std::nullopt;
    return std::make_pair(*page, *pages);
}

}  // namespace vardant::ocr
