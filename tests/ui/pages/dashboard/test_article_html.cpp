// An article's HTML on its way to the article view: the video rewrites, then
// the article policy of the sanitiser.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/dashboard/article_html.h"
#include "tests/support/fixture_paths.h"

namespace vardant::ui {
namespace {

// The port is part of the site's identity: the policy test turns a picture from the same host on
// port 9999 into a link.
constexpr char kBase[] = "http://site.test:8080";

// Reads the file that the fake service also uses, so these tests and the page tests see the same
// articles. An unknown id throws and fails the test.
Json article(const std::string& id) {
    std::ifstream in(test::fixture_path("news/service/site/news_articles.json"));
    return Json::parse(in).at(id);
}

TEST(ArticleHtml, VideoEmbedsBecomeThumbnailsAndLinksAndOtherFramesGo) {
    const ArticleHtml rewrite;
    const std::string html = article("5").at("content_html").get<std::string>();
    const std::string expected =
        "<p>Two clips</p>\n"
        R"(<p><a href="http://site.test:8080/news/5?autoplay=abc123"><img src="https://i.ytimg.com/vi/abc123/hqdefault.jpg" width="480" border="0"></a>)"
        R"(<br><a href="http://site.test:8080/news/5?autoplay=abc123">)"
        "\u25B6 Play video</a></p>\n"
        R"(<p><a href="http://site.test:8080/news/5?autoplay=def456"><img src="https://i.ytimg.com/vi/def456/hqdefault.jpg" width="480" border="0"></a>)"
        R"(<br><a href="http://site.test:8080/news/5?autoplay=def456">)"
        "\u25B6 Play video</a></p>\n"
        "<p><a href=\"https://vimeo.com/777\">\u25B6 Watch on Vimeo</a></p>\n"
        "\n"
        "\n"
        R"(<img src="http://site.test:8080/api/img/news/1">)";
    // With an article id, the thumbnail and the play link both lead to the site's own page for it,
    // with the clip's id in `autoplay`. The whole output is compared, so line breaks between the
    // blocks count too.
    EXPECT_EQ(rewrite.prepare_html_for_textbrowser(html, kBase, "5"), expected);
}

TEST(ArticleHtml, WithoutAnArticleIdTheThumbnailOpensTheWatchPage) {
    NewsLinks links;
    // Only the address of the still picture follows this setting; the watch page stays on YouTube,
    // as the expected text shows.
    links.video_still_base = "http://127.0.0.1:9";
    const ArticleHtml rewrite(links);
    const std::string html = R"(<iframe src="https://youtube.com/embed/xyz"></iframe>)";
    // An empty id and "0" both mean that there is no article page to link to, so the clip's public
    // watch page takes its place.
    for (const char* id : {"", "0"}) {
        EXPECT_EQ(
            rewrite.prepare_html_for_textbrowser(html, kBase, id),
            R"(<p><a href="https://www.youtube.com/watch?v=xyz"><img src="http://127.0.0.1:9/vi/xyz/hqdefault.jpg" width="480" border="0"></a>)"
            R"(<br><a href="https://www.youtube.com/watch?v=xyz">)"
            "\u25B6 Play video</a></p>")
            << id;
    }
    // A host that only ends like the video site's is another site's frame.
    EXPECT_EQ(rewrite.prepare_html_for_textbrowser(
                  R"(<iframe src="https://notyoutube.com/embed/x"></iframe>t)", kBase, "1"),
              "t");
}

struct Case {
    const char* input;
    const char* expected;
};

TEST(ArticleHtml, ArticlePolicyKeepsSitePicturesAndStillsOnly) {
    // Pictures are kept from two places: the site itself and the still host, where
    // abc/hqdefault.jpg under /vi/ passes but /other.png does not. Other web pictures become an
    // "[image]" link, so showing the article does not fetch them; a file address leaves nothing.
    const RichTextPolicy policy = article_rich_text_policy(kBase, "https://i.ytimg.com");
    // Some rules seen in the pairs: loose text gets its own paragraph; a refused link keeps its
    // words; "/items/x" is completed with the site's base, while "//evil.invalid/x", which names
    // another host, loses its link. In the picture with several attributes, width 120 stays, but
    // height "6x" is no number and goes along with `onload`.
    const std::vector<Case> cases{
        {"<b>x</b>", "<p><b>x</b></p>"},
        {R"~(<a href="javascript:alert(1)">bad</a>)~", "<p>bad</p>"},
        {R"(<a href="file:///etc/passwd">f</a>)", "<p>f</p>"},
        {R"(<a href="data:text/html,x">d</a>)", "<p>d</p>"},
        {R"(<img src="file:///etc/passwd">)", ""},
        {"<script>x()</script><style>p{}</style>t", "<p>t</p>"},
        {R"~(<p onclick="x()" style="color:red">t</p>)~", "<p>t</p>"},
        {R"(<a href="/items/x">site</a>)", R"(<p><a href="http://site.test:8080/items/x">site</a></p>)"},
        {R"(<a href="//evil.invalid/x">e</a>)", "<p>e</p>"},
        {"<scr<script>ipt>alert(1)</script>", "ipt&gt;alert(1)"},
        {R"(<img src="http://site.test:8080/api/img/news/1" alt="a&quot;b" width="120" height="6x" onload="y">)",
         R"(<p><img src="http://site.test:8080/api/img/news/1" alt="a&quot;b" width="120"></p>)"},
        {R"(<img src="https://i.ytimg.com/vi/abc/hqdefault.jpg" width="480" border="0">)",
         R"(<p><img src="https://i.ytimg.com/vi/abc/hqdefault.jpg" width="480"></p>)"},
        {R"(<img src="https://i.ytimg.com/other.png">)",
         R"(<p><a href="https://i.ytimg.com/other.png">[image]</a></p>)"},
        {R"(<img src="https://tracker.example.invalid/p.png">)",
         R"(<p><a href="https://tracker.example.invalid/p.png">[image]</a></p>)"},
        {R"(<img src="http://site.test:9999/p.png">)",
         R"(<p><a href="http://site.test:9999/p.png">[image]</a></p>)"},
        // A thumbnail after a paragraph starts a line of its own.
        {"<p>a</p>\n<a href=\"https://x.invalid\">b</a> c<h2>h</h2>d",
         R"(<p>a</p><p><a href="https://x.invalid">b</a> c</p><h2>h</h2><p>d</p>)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sanitized_rich_text(QString::fromUtf8(c.input), policy).toStdString(), c.expected)
            << c.input;
    }
}

TEST(ArticleHtml, CardPolicyKeepsLinksButNoPictures) {
    // This policy takes no base address and no picture host, and that decides both results below.
    const RichTextPolicy policy = card_rich_text_policy();
    // Unlike in an article, the picture vanishes without an "[image]" link, and the text is not
    // wrapped in a paragraph.
    EXPECT_EQ(sanitized_rich_text(R"(<a href="https://x.invalid">y</a><img src="https://x.invalid/p.png">)",
                                  policy),
              R"(<a href="https://x.invalid">y</a>)");
    // A site-relative link cannot be completed without a base, so only its words remain.
    EXPECT_EQ(sanitized_rich_text(R"(<a href="/items/x">site</a>)", policy), "site");
}

}  // namespace
}  // namespace vardant::ui
