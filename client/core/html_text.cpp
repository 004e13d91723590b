/*
 * Escapes text for HTML in one pass over its bytes, appending to the caller's string; UTF-8
 * sequences pass through unchanged, and an ampersand that already starts a reference is escaped
 * again.
 */
#include "client/core/html_text.h"

namespace vardant {

void append_html_escaped(std::string& out, std::string_view text, HtmlQuotes quotes) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // The double quote stays plain only under none, the single quote under both none
                // and double_quote.
                out += quotes == HtmlQuotes::none ? "\"" : "&quot;";
                break;
            case '\'':
                out += quotes == HtmlQuotes::both ? "&#x27;" : "'";
                break;
            default:
                out += c;
        }
    }
}

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_html_escaped(out, text, HtmlQuotes::both);
    return out;
}

}  // namespace vardant
