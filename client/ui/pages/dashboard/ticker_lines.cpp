/*
 * Builds the HTML of ticker lines from a global's facts or from a trade message. For a global, the
 * names are first cut to the pixel width of their columns, then escaped, then set into the cells
 * of a one-row table. That order matters: cutting escaped text could split an entity such as
 * "&amp;" and would measure its markup as text. The trade line takes its message as finished HTML
 * and escapes just the channel and the sender.
 */
#include "client/ui/pages/dashboard/ticker_lines.h"

#include "client/core/html_text.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kCell = "white-space:nowrap;padding:1px 4px";

// `content` goes in as it is, so callers escape it first. `extra_style` has to begin with ";",
// because kCell ends without one.
std::string cell(std::string_view width, std::string_view content, std::string_view extra_style = {},
                 bool right = false) {
    std::string out = "<td width=\"" + std::string(width) + "\"";
    if (right) out += " align=\"right\"";
    out += " style=\"" + std::string(kCell) + std::string(extra_style) + "\">";
    out += content;
    return out + "</td>";
}

}  // namespace

GlobalLabel global_label(std::string_view kind) {
    if (kind == "kill" || kind == "team_kill") return {"Hunt", theme::TEXT};
    if (kind == "deposit") return {"Mine", theme::WARNING};
    if (kind == "craft") return {"Craft", theme::SUCCESS};
    if (kind == "rare_item") return {"Rare", theme::ACCENT};
    return {"?", theme::TEXT_MUTED};
}

// Drops one code point at a time from the end, so the first beginning that fits is the longest.
// Five characters are tried at 4, 3, 2 and 1; an empty text skips the loop.
std::string shorten_to_width(std::string_view text, int max_width, const TextWidth& width) {
    if (width(text) <= max_width) return std::string(text);
    const int ellipsis = width(kEllipsis);
    const size_t count = count_code_points(text);
    for (size_t keep = count; keep-- > 1;) {
        const std::string_view head = first_code_points(text, keep);
        if (width(head) + ellipsis <= max_width) return std::string(head) + std::string(kEllipsis);
    }
    return std::string(kEllipsis);
}

// The 27% column less a 5% reserve, less 8 pixels for the cell's padding of 4 on either side: a
// log of 400 gives 102 - 8 = 94. The share must stay the same as the cell width in global_line, as
// it does for the 35% of target_width.
int player_width(int log_width) { return static_cast<int>(log_width * 0.27 * 0.95) - 8; }

int target_width(int log_width) { return static_cast<int>(log_width * 0.35 * 0.95) - 8; }

std::string value_text(const notifications::GlobalFacts& global) {
    return format_fixed(global.value, 2) + " " + global.value_unit;
}

ShownNames shown_names(const notifications::GlobalFacts& global, int log_width, const TextWidth& width) {
    return {shorten_to_width(global.player_name, player_width(log_width), width),
            shorten_to_width(global.target_name, target_width(log_width), width)};
}

std::string global_line(const notifications::GlobalFacts& global, int log_width, const TextWidth& width) {
    return global_line(global, shown_names(global, log_width, width));
}

std::string global_line(const notifications::GlobalFacts& global, const ShownNames& names) {
    const GlobalLabel label = global_label(global.global_type);
    const std::string player = escape_html(names.player);
    const std::string target = escape_html(names.target);
    std::string badge;
    // The column holds one badge, so ATH wins when both flags are set.
    if (global.is_ath) {
        badge = "ATH";
    } else if (global.is_hof) {
        badge = "HoF";
    }
    if (!badge.empty()) badge = "<b style=\"color:" + std::string(theme::ACCENT) + "\">" + badge + "</b>";
    // Each line is a table of its own. Fixed shares that add up to 100% are what keep the columns
    // aligned from one line to the next.
    std::string line =
        "<table width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
        "style=\"margin:0;table-layout:fixed\"><tr>";
    line += cell("8%", label.text, std::string(";color:") + label.color);
    line += cell("27%", player);
    line += cell("35%", target, std::string(";color:") + theme::TEXT_MUTED);
    line += cell("22%", escape_html(value_text(global)), {}, true);
    line += cell("8%", badge, {}, true);
    return line + "</tr></table>";
}

std::string trade_line(std::string_view channel, std::string_view username, std::string_view message_html) {
    return "<span style=\"color:" + std::string(theme::ACCENT) + "\">[" + escape_html(channel) + ":" +
           escape_html(username) + "]</span> " + std::string(message_html);
}

}  // namespace vardant::ui
