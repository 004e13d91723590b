// The page as the main window sees it: its sub-state, its clean-up at
// shutdown, and pages that go while their threads still run.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include "client/ui/pages/dashboard/article_view.h"
#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/news_row.h"
#include "tests/ui/pages/dashboard/dashboard_rig.h"

namespace vardant::test {
namespace {

// Drives the page through the same calls the main window makes and reads the result from its
// views, its signals and the requests the fake service recorded. The sub-state tests move between
// list and article. The shutdown tests hold answers back at the fake, end the page's use, then let
// the threads finish and run the event loop, so that a late result would have its chance to land.
class NewsDashboardPage : public DashboardRig {};

TEST_F(NewsDashboardPage, ArticleAndListAreTheSubStates) {
    auto page = make_page();
    QSignalSpy navigation(page.get(), &ui::PageBase::navigation_changed);
    page->open_post(fake_.fixture("site/news")[1]);
    page->article_view()->back_button()->click();
    ASSERT_EQ(navigation.count(), 2);
    EXPECT_EQ(navigation[0][0], QVariant(QStringLiteral("article")));
    // A null sub-state stands for the list, so going back reports null and not a name.
    EXPECT_TRUE(navigation[1][0].isNull());
    EXPECT_EQ(page->views()->currentIndex(), 0);

    // Setting the sub-state from outside switches the view without reporting navigation, so the
    // signal count stays at 2 to the end. The article view still holds the post opened before.
    page->set_sub_state(QStringLiteral("article"));
    EXPECT_EQ(page->views()->currentIndex(), 1);
    EXPECT_EQ(page->article_view()->title()->text(), "Event weekend");
    page->set_sub_state(QVariant());
    EXPECT_EQ(page->views()->currentIndex(), 0);
    EXPECT_EQ(navigation.count(), 2);
}

// The article view is made on first use: a history entry can ask for it first.
TEST_F(NewsDashboardPage, TheArticleSubStateBeforeAnyPostShowsTheArticleView) {
    auto page = make_page();
    page->set_sub_state(QStringLiteral("article"));
    EXPECT_EQ(page->views()->currentWidget(), page->article_view());
    page->open_post(fake_.fixture("site/news")[1]);
    // The post must fill the view that the sub-state already made; a second one would make the
    // count 3.
    EXPECT_EQ(page->views()->count(), 2);
    EXPECT_EQ(page->article_view()->title()->text(), "Event weekend");
    page->set_sub_state(QVariant());
    EXPECT_EQ(page->views()->currentIndex(), 0);
}

TEST_F(NewsDashboardPage, CleanupReturnsWhileAFetchIsHeldAndNothingLandsAfterIt) {
    std::atomic<int> news_answers{0};
    fake_.set_request_observer([&](const fake::RecordedRequest& request, int) {
        if (request.path == "/api/news") ++news_answers;
    });
    fake_.add_fault(fake::Fault::delayed("GET", "/api/news", std::chrono::seconds(60), 0));
    timing_.join = std::chrono::milliseconds(50);
    auto page = make_page();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests_to("GET", "/api/news?limit=500") >= 1; }, kNewsDeadline));
    page->cleanup();
    // Still zero after cleanup has returned, so cleanup did not wait for the held answer, just for
    // the short join limit set above.
    EXPECT_EQ(news_answers.load(), 0);
    EXPECT_FALSE(page->news_timer()->isActive());
    fake_.stop();
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    // Runs whatever the finished thread left queued for this one; without it the checks below
    // could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->news_list()->empty_label()->isVisible());
    for (auto* row : page->news_list()->rows()) EXPECT_FALSE(row->isVisible());
}

TEST_F(NewsDashboardPage, PagesGoneDuringTheirLoadsGetNothingLate) {
    fake_.add_fault(fake::Fault::delayed("GET", "*", std::chrono::milliseconds(30), 0));
    images_->hold = true;
    for (int i = 0; i < 50; ++i) {
        // Thirty rounds go through all combinations of the three remainders: round 0 is shown with
        // a post and a picture, round 1 is hidden with neither. The page is destroyed at the end
        // of its round.
        auto page = make_page(i % 2 == 0);
        if (i % 3 == 0) page->open_post(fake_.fixture("site/news")[0]);
        if (i % 5 == 0) {
            Json article{{"id", 1}, {"content_html", "<img src=\"/api/img/news/1\">"}};
            page->article_view()->show_article(article, Json::object());
        }
        QCoreApplication::processEvents();
    }
    fake_.release_delayed();
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, 30000));
    QCoreApplication::processEvents();
    // Held picture answers for pages that are gone land nowhere.
    for (const auto& address : std::vector<std::string>(images_->asked)) images_->answer(address, false);
}

}  // namespace
}  // namespace vardant::test
