#pragma once
// The dates of the news list and the article view, in English whatever the
// user's locale. Not the notification centre's relative times: this one
// counts minutes up from zero ("0m ago"); a time in the future reads "just now".
#include <chrono>
#include <string>
#include <string_view>

namespace vardant::ui {

// "12m ago", "3h ago", "5d ago", from 30 days on "Jan 05, 2025", "just now"
// for a time after `now`; empty for a text that does not read or has no zone.
std::string time_ago(std::string_view iso_text, std::chrono::system_clock::time_point now);

// "January 05, 2025" as written in the text; empty when it does not read.
std::string format_date(std::string_view iso_text);

}  // namespace vardant::ui
