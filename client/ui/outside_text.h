#pragma once
// Text from outside the program (names, types and texts of the web service,
// chat text) is shown as plain text, and its links open only when they are web
// addresses. Qt labels and tool tips guess rich text from the content, so a
// name such as `<img src="file:///...">` would otherwise render.
#include <functional>
#include <string>

#include <QString>

class QLabel;

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

// Switches the label to plain text, then sets the text.
void show_plain(QLabel* label, const QString& text);

// A tool tip that shows `text` literally, line breaks kept.
QString plain_tooltip(const QString& text);

// The first `count` characters (code points) of `text`: a character outside
// the basic plane, two UTF-16 units, is kept or cut whole.
QString first_characters(const QString& text, qsizetype count);

// True for an encoded address that parses with scheme http or https (any
// case) and names a host.
bool is_web_link(const std::string& url);

// Opens `url` unchanged when is_web_link holds; false (nothing opened) otherwise.
bool open_web_link(platform::UrlOpener& opener, const std::string& url);

// What outside rich text may keep beyond the plain formatting elements. Each
// place that shows such text names its own policy.
struct RichTextPolicy {
    bool links = true;    // <a href> kept when is_web_link holds
    bool images = false;  // <img src> kept when is_web_link holds
    // A root-relative link ("/path") is read against this address; empty:
    // such a link leaves its text only.
    std::string link_base;
    // When set, a picture is kept only when it also holds for its address.
    std::function<bool(const std::string& url)> allow_image;
    // A web picture that is not kept becomes the link "[image]" to it.
    bool image_links = false;
    // Inline content between blocks at the top level gets a paragraph of its own.
    bool paragraph_runs = false;
};

// Wiki descriptions: web links only, no pictures.
RichTextPolicy description_rich_text_policy();
// The profile card's biography and the society card's description: web links
// only, no pictures.
RichTextPolicy card_rich_text_policy();
// News articles: web links (root-relative ones on the site), pictures only
// from the site's host and video stills under "/vi/" of `still_base`'s host;
// other web pictures as "[image]" links, so no other host is ever asked.
RichTextPolicy article_rich_text_policy(const std::string& site_base, const std::string& still_base);

// The one way outside HTML reaches a rich-text widget: parsed by a real HTML
// parser and written anew from its tree. Formatting and table elements stay
// without attributes, links and pictures only as the policy allows, scripts,
// styles, frames and the like go with their content, every other element
// leaves only its text, comments go, and text is escaped again. The result
// is well-formed whatever the input.
QString sanitized_rich_text(const QString& html, const RichTextPolicy& policy);

}  // namespace vardant::ui
