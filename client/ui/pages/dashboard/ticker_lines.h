#pragma once
// The HTML of one ticker line: a global as a one-row table whose columns line
// up from line to line, a trade message behind its channel and sender.
#include <functional>
#include <string>
#include <string_view>

#include "client/notifications/rules_engine.h"

namespace vardant::ui {

struct GlobalLabel {
    std::string_view text;
    const char* color;
};

// "Hunt", "Mine", "Craft", "Rare", else "?", with its colour.
GlobalLabel global_label(std::string_view kind);

// Width in pixels of a UTF-8 text in the ticker's font.
using TextWidth = std::function<int(std::string_view)>;

// `text` when it fits `max_width`; else its longest beginning that fits with
// "…" behind it; "…" alone when not even one character does.
std::string shorten_to_width(std::string_view text, int max_width, const TextWidth& width);

// Column widths of the two names within a log `log_width` pixels wide.
int player_width(int log_width);
int target_width(int log_width);

// A global's two names as its line shows them: each shortened to its column.
struct ShownNames {
    std::string player;
    std::string target;
};

ShownNames shown_names(const notifications::GlobalFacts& global, int log_width, const TextWidth& width);

// "12.50 PED": the value as its column shows it.
std::string value_text(const notifications::GlobalFacts& global);

std::string global_line(const notifications::GlobalFacts& global, const ShownNames& names);
std::string global_line(const notifications::GlobalFacts& global, int log_width, const TextWidth& width);

// `message_html` is already formatted (format_trade_message).
std::string trade_line(std::string_view channel, std::string_view username, std::string_view message_html);

}  // namespace vardant::ui
