// sanitized_rich_text (declared in outside_text.h) on libxml2's HTML parser.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <QUrl>

#include "client/core/html_text.h"
#include "client/ui/outside_text.h"

namespace vardant::ui {

namespace {

// Tags written back under their own name, without their attributes. An element in none of these
// lists, and without a case of its own in element(), loses its tag but keeps its content.
constexpr std::array<std::string_view, 31> kKept{
    "p",   "br",   "div", "span",  "b",     "strong", "i",  "em", "u",  "s",  "sub",
    "sup", "ul",   "ol",  "li",    "h1",    "h2",     "h3", "h4", "h5", "h6", "blockquote",
    "pre", "code", "hr",  "table", "thead", "tbody",  "tr", "td", "th"};
// What a browser lays out within a line.
constexpr std::array<std::string_view, 13> kInline{"a", "img", "span", "b",   "strong", "i", "em",
                                                   "u", "s",   "sub",  "sup", "code",   "br"};
// Left out with everything inside. Merely dropping the tags would turn a script's or style's
// source into visible text.
constexpr std::array<std::string_view, 13> kDroppedWithContent{
    "script", "style", "head",     "title",    "iframe",   "object", "embed",
    "svg",    "math",  "template", "noscript", "textarea", "select"};

template <size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    // An exact comparison is enough, since libxml2's HTML parser gives element names in lower
    // case.
    for (const auto& entry : names) {
        if (entry == name) return true;
    }
    return false;
}

std::string_view text_of(const xmlChar* text) {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

// xmlGetProp returns a copy that the caller must free with xmlFree, hence the deleter. A missing
// attribute and an empty one both come back as empty text.
std::string attribute(xmlNode* node, const char* name) {
    struct FreeXml {
        void operator()(xmlChar* text) const { xmlFree(text); }
    };
    std::unique_ptr<xmlChar, FreeXml> value(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
    return value ? std::string(text_of(value.get())) : std::string();
}

// The attribute's value when it is a web address, else empty.
std::string web_attribute(xmlNode* node, const char* name) {
    std::string url = attribute(node, name);
    return is_web_link(url) ? url : std::string();
}

// Accepts one to five digits: "640" passes, while "50%", "-1" and "100000" don't. image() relies
// on this when it writes the value without escaping.
bool all_digits(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Host, port and scheme of a web address, compared case-blind.
bool same_origin(const QUrl& a, const QUrl& b) {
    // port() is -1 when the address names none, so an address with an explicit :443 doesn't match
    // the same host without it.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

// Walks the parsed tree depth first and builds new HTML in out_. Tags come from the lists and
// cases here, while text and addresses are escaped on the way, so no markup is copied from the
// input as it stands.
class Writer {
public:
    explicit Writer(const RichTextPolicy& policy) : policy_(policy) {}

    void nodes(xmlNode* first) {
        for (xmlNode* node = first; node; node = node->next) one(node);
    }
    std::string take() { return std::move(out_); }

private:
    void one(xmlNode* node) {
        switch (node->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                // The parser has already decoded entities, so text written as an escaped tag
                // arrives with real angle brackets and must be escaped again, or it would become
                // markup.
                append_html_escaped(out_, text_of(node->content), HtmlQuotes::none);
                return;
            case XML_ELEMENT_NODE:
                element(node);
                return;
            default:
                return;  // comments, processing instructions, DTDs
        }
    }

    // The page's top level: a run of inline content between blocks becomes a
    // paragraph of its own, as a browser shows it (Qt's rich text would
    // continue the paragraph before it).
    void top_level(xmlNode* first) {
        // For body children text, b, div, text the result is a p around the first two, the div,
        // then a p around the last. `open` tells whether a p awaits its end tag.
        bool open = false;
        size_t opened_at = 0;
        for (xmlNode* node = first; node; node = node->next) {
            const bool text = node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
            const bool inline_node =
                text || (node->type == XML_ELEMENT_NODE && listed(kInline, text_of(node->name)));
            if (!inline_node) {
                if (open) out_ += "</p>";
                open = false;
                one(node);
                continue;
            }
            if (!open) {
                // White space between two blocks starts no paragraph; inside an open run it is
                // kept, as it separates words.
                if (text && text_of(node->content).find_first_not_of(" \t\r\n") == std::string_view::npos)
                    continue;
                opened_at = out_.size();
                out_ += "<p>";
                open = true;
            }
            one(node);
            // The 3 is the length of the opening p tag. If out_ was 20 long, it is 23 after the
            // tag; still 23 after one() means the node wrote nothing, such as a refused picture,
            // and out_ goes back to 20.
            if (out_.size() == opened_at + 3) {  // nothing written: no empty paragraph
                out_.resize(opened_at);
                open = false;
            }
        }
        if (open) out_ += "</p>";
    }

    void element(xmlNode* node) {
        const std::string_view name = text_of(node->name);
        if (listed(kDroppedWithContent, name)) return;
        // Without paragraph_runs, body falls through to the kKept test below and just its children
        // are written.
        if (name == "body" && policy_.paragraph_runs) return top_level(node->children);
        if (name == "br" || name == "hr") {
            out_ += "<" + std::string(name) + ">";
            return;
        }
        if (name == "img") return image(node);
        if (name == "a") {
            const std::string href = policy_.links ? link_target(node) : std::string();
            // A link without an accepted target loses its tag, but its text stays readable.
            if (href.empty()) return nodes(node->children);
            out_ += "<a href=\"";
            append_html_escaped(out_, href, HtmlQuotes::double_quote);
            out_ += "\">";
            nodes(node->children);
            out_ += "</a>";
            return;
        }
        if (!listed(kKept, name)) return nodes(node->children);
        out_ += "<" + std::string(name) + ">";
        nodes(node->children);
        out_ += "</" + std::string(name) + ">";
    }

    std::string link_target(xmlNode* node) const {
        std::string href = attribute(node, "href");
        // A path such as "/items/5" is completed with the base. One starting with "//" names a
        // host of its own and is left alone, as is a bare "/". The web link test comes last, so it
        // judges the completed address.
        if (!policy_.link_base.empty() && href.size() > 1 && href[0] == '/' && href[1] != '/') {
            href = policy_.link_base + href;
        }
        return is_web_link(href) ? href : std::string();
    }

    // Ends in one of three ways: an img tag, a link reading "[image]", or nothing. With images on
    // and no allow_image set, any src that passes as a web address is shown.
    void image(xmlNode* node) {
        const std::string src = web_attribute(node, "src");
        if (src.empty()) return;
        if (policy_.images && (!policy_.allow_image || policy_.allow_image(src))) {
            out_ += "<img src=\"";
            append_html_escaped(out_, src, HtmlQuotes::double_quote);
            out_ += "\"";
            const std::string alt = attribute(node, "alt");
            if (!alt.empty()) {
                out_ += " alt=\"";
                append_html_escaped(out_, alt, HtmlQuotes::double_quote);
                out_ += "\"";
            }
            for (const char* size : {"width", "height"}) {
                const std::string value = attribute(node, size);
                if (all_digits(value)) out_ += " " + std::string(size) + "=\"" + value + "\"";
            }
            out_ += ">";
            return;
        }
        if (!policy_.image_links || !policy_.links) return;
        out_ += "<a href=\"";
        append_html_escaped(out_, src, HtmlQuotes::double_quote);
        out_ += "\">[image]</a>";
    }

    // A reference, so the policy must outlive the Writer.
    const RichTextPolicy& policy_;
    std::string out_;
};

}  // namespace

RichTextPolicy description_rich_text_policy() { return RichTextPolicy{}; }

RichTextPolicy card_rich_text_policy() { return RichTextPolicy{}; }

RichTextPolicy article_rich_text_policy(const std::string& site_base, const std::string& still_base) {
    RichTextPolicy policy;
    policy.links = true;
    policy.images = true;
    policy.image_links = true;
    policy.paragraph_runs = true;
    policy.link_base = site_base;
    const QUrl site = QUrl(QString::fromStdString(site_base));
    const QUrl stills = QUrl(QString::fromStdString(still_base));
    // The parsed addresses are captured by value, so the policy can outlive both arguments.
    policy.allow_image = [site, stills](const std::string& url) {
        const QUrl picture = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);
        // The host test keeps an empty or unreadable base from matching a picture address that has
        // no host either. Strict parsing turns a malformed address into an empty one, which then
        // matches neither base.
        if (!site.host().isEmpty() && same_origin(picture, site)) return true;
        return !stills.host().isEmpty() && same_origin(picture, stills) && picture.path().startsWith("/vi/");
    };
    return policy;
}

QString sanitized_rich_text(const QString& html, const RichTextPolicy& policy) {
    static std::once_flag init;
    // Sets up libxml2's global state once, before the first parse, even when several threads
    // arrive together.
    std::call_once(init, [] { xmlInitParser(); });
    const QByteArray bytes = html.toUtf8();
    if (bytes.trimmed().isEmpty()) return {};
    // The parser puts the fragment into html, head and body, and bare text
    // into a p; html and body leave only their content, head goes.
    const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    // The encoding is named because `bytes` is UTF-8 whatever a meta tag in the HTML declares.
    // HTML_PARSE_NONET keeps the parser off the network. The tree must live until the Writer is
    // done, as its text views point into it.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8", options),
        &xmlFreeDoc);
    if (!doc) return {};
    Writer writer(policy);
    writer.nodes(doc->children);
    return QString::fromStdString(writer.take());
}

}  // namespace vardant::ui
