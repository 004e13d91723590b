#pragma once
// Plain text put into HTML: the one escaper of the program.
#include <string>
#include <string_view>

namespace vardant {

// Which quote marks become references besides & < >: none (element text),
// the double quote (a double-quoted attribute), or both.
enum class HtmlQuotes { none, double_quote, both };

void append_html_escaped(std::string& out, std::string_view text, HtmlQuotes quotes);

// `text` with & < > " ' as references: safe in element text and in any quoted attribute.
std::string escape_html(std::string_view text);

}  // namespace vardant
