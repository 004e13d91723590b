/*
 * Rewrites article HTML for a text browser that cannot show embedded frames. The constructor
 * compiles the patterns once from the host lists in links_, and prepare_html_for_textbrowser
 * applies them as a fixed series of replacements. Known video frames become paragraphs with links,
 * root-relative image addresses get the site's base, and then remaining frames and emptied
 * wrappers are removed. The order matters, because later patterns also match what earlier ones
 * must handle first.
 */
#include "client/ui/pages/dashboard/article_html.h"

#include "client/core/html_text.h"
#include "client/core/regex.h"

namespace vardant::ui {

namespace {

// Patterns are case-blind and "." spans lines: markup is written either way.
constexpr std::string_view kFlags = "(?is)";

// The \Q and \E marks make each host literal, so its dots match only dots. Hosts a.b and c.d give
// (?:\Qa.b\E|\Qc.d\E).
std::string host_alternatives(const std::vector<std::string>& hosts) {
    std::string out = "(?:";
    for (size_t i = 0; i < hosts.size(); ++i) {
        if (i > 0) out += "|";
        out += "\\Q" + hosts[i] + "\\E";
    }
    return out + ")";
}

std::unique_ptr<Regex> compile(const std::string& pattern) {
    std::string flagged(kFlags);
    flagged += pattern;
    return std::make_unique<Regex>(flagged);
}

constexpr std::string_view kWrapperOpen = R"(<div\b[^>]*class="video-embed-wrapper"[^>]*>)";

// A video stands in a paragraph of its own with its caption link under the
// picture, so two videos never share a line and each says what a click does.
std::string video_block(std::string_view picture, std::string_view target, std::string_view caption) {
    std::string block = "<p>";
    // Picture and caption go in as ready markup; only the target is escaped here.
    if (!picture.empty()) block += std::string(picture) + "<br>";
    return block + "<a href=\"" + escape_html(target) + "\">" + std::string(caption) + "</a></p>";
}

}  // namespace

std::string thumbnail_link(std::string_view target, std::string_view still) {
    return "<a href=\"" + escape_html(target) + "\"><img src=\"" + escape_html(still) +
           "\" width=\"480\" border=\"0\"></a>";
}

ArticleHtml::ArticleHtml(NewsLinks links) : links_(std::move(links)) {
    std::string embed_frame = R"(<iframe\b[^>]*?\bsrc="https?://)";
    embed_frame += host_alternatives(links_.video_embed_hosts);
    // Group 1 is the video id and ends at a quote, question mark or blank: /embed/abc?rel=0 gives
    // abc.
    embed_frame += R"(/embed/([^"?\s]+)[^"]*"[^>]*>\s*</iframe>)";
    std::string wrapped(kWrapperOpen);
    wrapped += R"(\s*)";
    wrapped += embed_frame;
    wrapped += R"(\s*</div>)";
    wrapped_embed_ = compile(wrapped);
    bare_embed_ = compile(embed_frame);
    std::string player = R"(<iframe\b[^>]*?\bsrc="https?://)";
    player += host_alternatives(links_.player_hosts);
    player += R"(/video/(\d+)[^"]*"[^>]*>.*?</iframe>)";
    player_embed_ = compile(player);
    site_image_ = compile(R"((<img\b[^>]*?\bsrc=["'])(/))");
    any_frame_ = compile(R"(<iframe\b.*?</iframe>)");
    std::string empty_wrapper(kWrapperOpen);
    empty_wrapper += R"(\s*</div>)";
    empty_wrapper_ = compile(empty_wrapper);
}

ArticleHtml::~ArticleHtml() = default;

std::string ArticleHtml::prepare_html_for_textbrowser(std::string_view html, std::string_view base_url,
                                                      std::string_view article_id) const {
    const std::string article_address = article_id.empty() || article_id == "0"
                                            ? std::string()
                                            : std::string(base_url) + "/news/" + std::string(article_id);
    const auto thumbnail = [&](const RegexMatch& match) {
        const std::string id(match.group(1));
        // With an article id of 7 the link is base_url + /news/7?autoplay= and the video id;
        // without an id, or with 0, it goes to the watch page.
        const std::string target =
            article_address.empty() ? links_.watch_url(id) : article_address + "?autoplay=" + id;
        return video_block(thumbnail_link(target, links_.still_url(id)), target, "\u25B6 Play video");
    };
    std::string text(html);
    // Wrapped frames go first: the bare pattern would match the frame inside and leave its wrapper
    // div around the new paragraph.
    text = replace_all(text, *wrapped_embed_, thumbnail);
    text = replace_all(text, *bare_embed_, thumbnail);
    text = replace_all(text, *player_embed_, [&](const RegexMatch& match) {
        return video_block({}, links_.player_page_url(match.group(1)), "\u25B6 Watch on Vimeo");
    });
    // Group 1 ends at the opening quote, so the base is put between it and the slash: /img/a.png
    // becomes base_url + /img/a.png.
    text = replace_all(text, *site_image_, [&](const RegexMatch& match) {
        return std::string(match.group(1)) + std::string(base_url) + "/";
    });
    // This pattern matches any closed frame, so it must follow the video passes. Removing frames
    // can leave wrappers empty, which is why those are cleared last.
    text = replace_all(text, *any_frame_, [](const RegexMatch&) { return std::string(); });
    text = replace_all(text, *empty_wrapper_, [](const RegexMatch&) { return std::string(); });
    return text;
}

}  // namespace vardant::ui
