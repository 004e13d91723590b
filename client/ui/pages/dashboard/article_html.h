#pragma once
// Makes a news article's HTML fit for a rich-text view, which can play no
// video: embedded players of the first video site become a still picture
// linking to the post (or the video), players of the second become a plain
// link, other frames go, and the site's own picture paths get the site's
// address. Works on UTF-8 text; the result still goes through the sanitiser.
#include <memory>
#include <string>
#include <string_view>

#include "client/ui/pages/dashboard/news_links.h"

namespace vardant {
class Regex;
}

namespace vardant::ui {

// The still picture of a video wrapped in a link to `target`.
std::string thumbnail_link(std::string_view target, std::string_view still);

class ArticleHtml {
public:
    explicit ArticleHtml(NewsLinks links = {});
    ~ArticleHtml();
    ArticleHtml(const ArticleHtml&) = delete;
    ArticleHtml& operator=(const ArticleHtml&) = delete;

    const NewsLinks& links() const { return links_; }

    // `article_id` as text; empty or "0" when the article has none, and the
    // thumbnails then link to the video's watch page.
    std::string prepare_html_for_textbrowser(std::string_view html, std::string_view base_url,
                                             std::string_view article_id) const;

private:
    NewsLinks links_;
    std::unique_ptr<Regex> wrapped_embed_;
    std::unique_ptr<Regex> bare_embed_;
    std::unique_ptr<Regex> player_embed_;
    std::unique_ptr<Regex> site_image_;
    std::unique_ptr<Regex> any_frame_;
    std::unique_ptr<Regex> empty_wrapper_;
};

}  // namespace vardant::ui
