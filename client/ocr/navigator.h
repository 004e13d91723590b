#pragma once
// The game's page indicator ("page/pages"). The user turns the pages; the
// scanner only follows.
#include <optional>
#include <string_view>
#include <utility>

namespace vardant::ocr {

class SkillsNavigator {
public:
    // (page, pages) from "1/3" or " 2 / 5 "; pieces after the second are
    // ignored. Each piece must be one or more ASCII digits once trimmed (the
    // text comes from the digit reader: no signs, no other digits).
    static std::optional<std::pair<int, int>> parse_pagination_text(std::string_view text);
};

}  // namespace vardant::ocr
