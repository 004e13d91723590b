// The article view: what an article, a summary-only post and a post without
// id show, which pictures are asked for and how their answers land, and that
// only the answer for the post clicked last is shown.
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>

#include "client/ui/pages/dashboard/article_html.h"
#include "client/ui/pages/dashboard/article_view.h"
#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/news_row.h"
#include "client/ui/pages/dashboard/play_mark.h"
#include "tests/ui/pages/dashboard/dashboard_rig.h"

namespace vardant::test {
namespace {

class NewsArticle : public DashboardRig {
protected:
    // The index is a place in the news feed, not an id: post(0) is the post whose article is asked
    // for as /api/news/1.
    Json post(int index) const { return fake_.fixture("site/news")[static_cast<size_t>(index)]; }

    bool wait_article(ui::DashboardPage& page) const {
        // In the stacked views, index 0 is the news list and index 1 the article.
        return QTest::qWaitFor([&] { return page.views()->currentIndex() == 1; }, kNewsDeadline);
    }

    // Every anchor target of the browser's page, in order.
    static std::vector<std::string> anchors(ui::ArticleBrowser& browser) {
        std::vector<std::string> found;
        for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                // Anchors are read per fragment, a run of text with one format, so a link whose
                // words change format would be listed once for each run.
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor()) found.push_back(format.anchorHref().toStdString());
            }
        }
        return found;
    }
};

TEST_F(NewsArticle, ArticleOneShowsItsMetaLinkAndOnlyTheSitePicture) {
    // Set before the post is opened, because the source looks a picture up at the moment it is
    // asked.
    images_->pictures[base() + "/api/img/news/1"] = solid_png(120, 60, QColor("#c83232"));
    auto page = make_page();
    QSignalSpy navigation(page.get(), &ui::PageBase::navigation_changed);
    page->open_post(post(0));
    ASSERT_TRUE(wait_article(*page));
    ui::ArticleView& view = *page->article_view();
    EXPECT_EQ(view.title()->text(), "Patch 18.4 notes");
    EXPECT_EQ(view.meta()->text(), "EU News  \u00b7  By Staff  \u00b7  December 31, 2023");
    EXPECT_EQ(view.link_button()->text(), "View on Steam \u2192");
    EXPECT_TRUE(view.link_button()->isVisible());
    // The page is set once with the text and once more after its only picture has been answered;
    // waiting for 2 means that the pictures are settled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.browser()->pages_set() == 2; }, kNewsDeadline));
    // The tracker's picture must not be asked for at all. It turns up below as the third anchor,
    // behind the "[image]" text.
    EXPECT_EQ(images_->asked, std::vector<std::string>{base() + "/api/img/news/1"});
    const std::string text = view.browser()->toPlainText().toStdString();
    EXPECT_NE(text.find("Intro & more"), std::string::npos);
    // The body of a script element has to go with its tags, not turn into readable text.
    EXPECT_EQ(text.find("x()"), std::string::npos);
    EXPECT_EQ(anchors(*view.browser()),
              (std::vector<std::string>{"https://example.invalid/more", base() + "/items/x",
                                        "https://tracker.example.invalid/p.png"}));
    EXPECT_NE(text.find("[image]"), std::string::npos);
    ASSERT_EQ(navigation.count(), 1);
    EXPECT_EQ(navigation[0][0].toString(), "article");

    view.link_button()->click();
    // The signal is raised by hand, as if the link had been clicked. The opener's list below has
    // no entry for it, so the view filters addresses on click as well as when it prepares the
    // page.
    view.browser()->anchorClicked(QUrl("javascript:alert(1)"));
    view.browser()->anchorClicked(QUrl("https://example.invalid/more"));
    EXPECT_EQ(opener_.opened(), (std::vector<std::string>{"https://store.example.invalid/news/1",
                                                          "https://example.invalid/more"}));
    EXPECT_EQ(requests_to("GET", "/api/news/1"), 1u);
}

TEST_F(NewsArticle, PostsWithoutContentOrIdAskNothing) {
    auto page = make_page();
    page->open_post(post(1));
    // No wait is needed: without an article to fetch, the view switches within the open_post call
    // itself.
    EXPECT_EQ(page->views()->currentIndex(), 1);
    ui::ArticleView& view = *page->article_view();
    EXPECT_EQ(view.title()->text(), "Event weekend");
    EXPECT_EQ(view.meta()->text(), "Vardant  \u00b7  December 30, 2023");
    // The summary's angle brackets are shown as characters; read as markup, "<queen>" would
    // disappear.
    EXPECT_NE(view.browser()->toPlainText().toStdString().find("Hunt the <queen> & more"), std::string::npos);
    EXPECT_EQ(view.link_button()->text(), "View in browser \u2192");
    view.link_button()->click();
    // This post goes straight to the browser: its address is the second one opened although no
    // button was clicked for it.
    page->open_post(post(3));
    EXPECT_EQ(opener_.opened(), (std::vector<std::string>{base() + "/news/2", base() + "/news/7"}));
    EXPECT_EQ(requests_to("GET", "/api/news/2"), 0u);
    EXPECT_EQ(fake_.requests_to("GET", "/api/news/7").size(), 0u);
}

TEST_F(NewsArticle, AMissingArticleShowsThePostsSummaryAndTitlesStayPlain) {
    auto page = make_page();
    Json missing = post(0);
    // The service has no article 99, so the request fails and the view falls back on what the post
    // itself carries: its title and summary.
    missing["id"] = 99;
    missing["title"] = "<b>x</b>";
    page->open_post(missing);
    ASSERT_TRUE(wait_article(*page));
    EXPECT_EQ(page->article_view()->title()->text(), "<b>x</b>");
    EXPECT_EQ(page->article_view()->title()->textFormat(), Qt::PlainText);
    EXPECT_NE(page->article_view()->browser()->toPlainText().toStdString().find("Balance changes & fixes"),
              std::string::npos);
}

TEST_F(NewsArticle, ALateAnswerForAnEarlierClickIsDropped) {
    // The delay makes the answers arrive in the opposite order to the clicks: post(2) is shown
    // while the first answer is still a second away.
    fake_.add_fault(fake::Fault::delayed("GET", "/api/news/1", std::chrono::milliseconds(1000)));
    auto page = make_page();
    page->open_post(post(0));
    page->open_post(post(2));
    ASSERT_TRUE(wait_article(*page));
    EXPECT_EQ(page->article_view()->title()->text(), "Videos");
    // The first click's answer arrives and is dropped.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return requests_to("GET", "/api/news/1") == 1u && !news_threads_running(); }, kNewsDeadline));
    // A finished thread may have left its answer queued for this one. Running the events delivers
    // it before the title is checked; without this the check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->article_view()->title()->text(), "Videos");
}

TEST_F(NewsArticle, AnyLaterClickEndsTheWaitAndDropsTheLateAnswer) {
    // The slow article's post, then one without content or one that only opens
    // its page: either click is the last, whatever the first one's answer says.
    struct Case {
        int later;
        int view;
        const char* title;
    };
    // post(1) has no content and shows its summary in the article view. post(3) opens in the
    // browser and leaves the list in view, so it has no title to compare.
    for (const Case c : {Case{1, 1, "Event weekend"}, Case{3, 0, ""}}) {
        // Both rounds wait for exactly one request to the slow article, so the first round's
        // request must be forgotten.
        fake_.clear_requests();
        fake_.add_fault(fake::Fault::delayed("GET", "/api/news/1", std::chrono::milliseconds(300)));
        auto page = make_page();
        page->open_post(post(0));
        // The wait cursor is set within open_post, before any answer can arrive.
        EXPECT_EQ(page->cursor().shape(), Qt::WaitCursor);
        page->open_post(post(c.later));
        // The second click ends the wait at once, without waiting for the slow answer to come in.
        EXPECT_NE(page->cursor().shape(), Qt::WaitCursor) << c.later;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return requests_to("GET", "/api/news/1") == 1u && !news_threads_running(); },
            kNewsDeadline));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->views()->currentIndex(), c.view) << c.later;
        if (c.view == 1) {
            EXPECT_EQ(page->article_view()->title()->text(), c.title);
        }
        // The dropped answer must not bring the wait cursor back either.
        EXPECT_NE(page->cursor().shape(), Qt::WaitCursor) << c.later;
    }
}

TEST_F(NewsArticle, PicturesAreAskedOnceAndThePageIsSetAgainAfterTheLast) {
    // Held answers let the test choose their order and look at the page between them.
    images_->hold = true;
    ui::ArticleHtml html(ui::NewsLinks{.video_still_base = "https://stills.test"});
    ui::ArticleView view(ui::ArticleViewArgs{"https://site.test", html, *images_, opener_});
    view.resize(600, 300);
    view.show();
    Json article{{"id", 5}, {"title", "T"}};
    std::string content = "<p>top</p>";
    // Forty lines are more than a view 300 pixels high can show, so there is a scroll position to
    // keep.
    for (int i = 0; i < 40; ++i) content += "<p>line " + std::to_string(i) + "</p>";
    // a.png is used twice but asked for once. With b.png and the still of the embedded clip that
    // makes three requests, in the order of first use.
    content += R"(<img src="/a.png"><img src="/b.png"><img src="/a.png">)";
    content += R"(<iframe src="https://youtube.com/embed/v1"></iframe>)";
    article["content_html"] = content;
    view.show_article(article, Json::object());
    ASSERT_TRUE(QTest::qWaitFor([&] { return images_->asked.size() == 3; }, kNewsDeadline));
    EXPECT_EQ(images_->asked, (std::vector<std::string>{"https://site.test/a.png", "https://site.test/b.png",
                                                        "https://stills.test/vi/v1/hqdefault.jpg"}));
    ui::ArticleBrowser& browser = *view.browser();
    browser.verticalScrollBar()->setValue(browser.verticalScrollBar()->maximum() / 2);
    // The position is set halfway and read back, because a comparison at the top could not tell a
    // kept position from a reset one.
    const int scroll = browser.verticalScrollBar()->value();
    EXPECT_EQ(browser.pages_set(), 1);
    // A failed picture counts as answered. After this one and the still, b.png is open, so the
    // page is not set again yet.
    ASSERT_TRUE(images_->answer("https://site.test/a.png", false));
    ASSERT_TRUE(
        images_->answer("https://stills.test/vi/v1/hqdefault.jpg", true, solid_png(64, 36, Qt::blue)));
    EXPECT_EQ(browser.pages_set(), 1);
    // Bytes that are no picture also settle their request. This is the third answer of three, so
    // the page is set a second time, once for all pictures together.
    ASSERT_TRUE(images_->answer("https://site.test/b.png", true, QByteArray("not a picture")));
    EXPECT_EQ(browser.pages_set(), 2);
    // Setting the page again replaces the document, so the view has to put the reader back at the
    // same place.
    EXPECT_EQ(browser.verticalScrollBar()->value(), scroll);
    // The same page again asks nothing: failures stay cached.
    view.show_article(article, Json::object());
    // Gives any request made on a later event turn the chance to show up before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(images_->asked.size(), 3u);
}

TEST_F(NewsArticle, SiteAddressesOpenOnTheSiteAndOthersNotAtAll) {
    ui::ArticleHtml html;
    ui::ArticleView view(ui::ArticleViewArgs{"https://site.test", html, *images_, opener_});
    // A link that cannot open is not offered: no button reads "View original source".
    for (const auto& [link, offered] : std::vector<std::pair<const char*, bool>>{
             {"/news/9", true}, {"javascript:alert(1)", false}, {"file:///etc/passwd", false}}) {
        view.show_article(Json{{"id", 9}, {"link", link}}, Json::object());
        // The view is never shown in this test, so isVisible would be false in each case; isHidden
        // tells whether the button itself was hidden.
        EXPECT_EQ(!view.link_button()->isHidden(), offered) << link;
        // click() also works on a hidden button, so this checks that a refused address is not
        // opened even then.
        view.link_button()->click();
    }
    // The relative link is completed with the view's base address; the other two leave no trace in
    // the opener.
    EXPECT_EQ(opener_.opened(), std::vector<std::string>{"https://site.test/news/9"});
}

TEST(NewsPlayMark, CentreWhiteDiscDarkerCornersKept) {
    QImage still(200, 100, QImage::Format_RGB32);
    still.fill(QColor("#2a7ab0"));
    const QImage marked = ui::with_play_mark(still);
    ASSERT_EQ(marked.size(), still.size());
    // The centre lies inside the white triangle, which is drawn on top of the disc.
    EXPECT_EQ(marked.pixelColor(100, 50), QColor(Qt::white));
    // r = 0.28 * 50 = 14; 0.9 r left of the centre is on the disc, off the triangle.
    const QColor disc = marked.pixelColor(100 - 12, 50);
    // The fill's lightness is (176 + 42) / 2 = 109, so the disc has to bring it below 54.
    EXPECT_LT(disc.lightness(), QColor("#2a7ab0").lightness() / 2);
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 99), QPoint(199, 99)}) {
        // The corners lie far outside the disc's radius of 14 and must keep the exact colour, so
        // the mark may not tint the whole still.
        EXPECT_EQ(marked.pixelColor(corner), QColor("#2a7ab0"));
    }
}

}  // namespace
}  // namespace vardant::test
