// The news list: announcements of new posts, row reuse, badges, the fetch
// timer and show events, on the real site client against the fake.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "client/ui/pages/dashboard/news_list.h"
#include "client/ui/pages/dashboard/news_row.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/ui/pages/dashboard/dashboard_rig.h"

namespace vardant::test {
namespace {

// Checks the news list from its parts up to the whole page. The first tests feed hand-made posts
// straight to the record of seen posts, the list and its rows. The page tests let the rig's page
// fetch from the fake service, then read its rows, notices and announcements. Because a page runs
// one fetch at a time, they wait for the news threads to end before they ask for another.
Json posts(std::initializer_list<int> ids) {
    Json list = Json::array();
    for (const int id : ids) {
        list.push_back(
            Json{{"id", id}, {"title", "Post " + std::to_string(id)}, {"summary", "S" + std::to_string(id)}});
    }
    return list;
}

TEST(NewsSeen, OnlyPostsNewSinceTheLastNonEmptyReplyAreAnnounced) {
    ui::SeenPosts seen;
    // The first reply is the baseline: its posts count as seen and none is announced.
    EXPECT_TRUE(seen.take_reply(posts({1, 2, 3})).empty());
    Json next = posts({2, 3});
    // Post 6 has no title, so its announcement falls back to "News". The element without an id
    // cannot be tracked and is passed over. Post 1 is absent here and is thereby forgotten.
    next.push_back(Json{{"id", 6}, {"summary", "Six"}});
    next.push_back(Json{{"title", "No id"}});
    EXPECT_EQ(seen.take_reply(next), (std::vector<ui::NewsAnnouncement>{{"News", "Six"}}));
    // A failed fetch reaches the page as an empty list; it must not make
    // every post new again.
    EXPECT_TRUE(seen.take_reply(posts({2, 3, 6})).empty());
    // Had the empty reply replaced the remembered ids, posts 2, 3 and 6 would be announced again
    // along with 4.
    EXPECT_TRUE(seen.take_reply(Json::array()).empty());
    EXPECT_EQ(seen.take_reply(posts({2, 3, 6, 4})), (std::vector<ui::NewsAnnouncement>{{"Post 4", "S4"}}));
    // Post 1 went away and came back: new again.
    EXPECT_EQ(seen.take_reply(posts({1, 2})), (std::vector<ui::NewsAnnouncement>{{"Post 1", "S1"}}));
}

TEST(NewsRows, RowsAreReusedAndTheEmptyLabelShowsOnlyForNoPosts) {
    ui::NewsList list;
    // A child widget counts as visible only when its parents are shown, so the checks below need
    // the list on screen.
    list.show();
    const auto now = std::chrono::system_clock::now();
    list.show_reply(posts({1, 2, 3, 4, 5}), now);
    // A copy of the pointers, so the later comparisons show that the same row objects are still in
    // use.
    const std::vector<ui::NewsRow*> first = list.rows();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_FALSE(list.empty_label()->isVisible());
    list.show_reply(posts({7, 8, 9}), now);
    // Three posts after five leave all five rows in place: the first three get new contents, the
    // last two are hidden and wait for a longer reply.
    ASSERT_EQ(list.rows(), first);
    EXPECT_TRUE(first[2]->isVisible());
    EXPECT_EQ(first[2]->title()->text(), "Post 9");
    EXPECT_FALSE(first[3]->isVisible());
    EXPECT_FALSE(first[4]->isVisible());
    list.show_reply(posts({1, 2, 3, 4, 5}), now);
    EXPECT_EQ(list.rows(), first);
    EXPECT_TRUE(first[4]->isVisible());
    list.show_reply(Json::array(), now);
    EXPECT_TRUE(list.empty_label()->isVisible());
    EXPECT_EQ(list.empty_label()->text(), "No posts available");
    EXPECT_EQ(list.empty_label()->objectName(), "mutedText");
    for (auto* row : first) EXPECT_FALSE(row->isVisible());
}

TEST(NewsRows, BadgesAndOutsideTextAsPlainText) {
    QWidget steam_host;
    steam_host.setStyleSheet(ui::news_rows_style());
    steam_host.resize(400, 30);
    // The host is the row's Qt parent and deletes it, so the reference holds as long as the host
    // does.
    ui::NewsRow& steam = *new ui::NewsRow(&steam_host);
    steam.set_data(Json{{"id", 1}, {"source", "steam"}, {"title", "<b>x</b>"}},
                   std::chrono::system_clock::now());
    EXPECT_EQ(steam.badge()->text(), "EU News");
    EXPECT_EQ(steam.title()->textFormat(), Qt::PlainText);
    EXPECT_EQ(steam.title()->text(), "<b>x</b>");
    EXPECT_TRUE(steam.date()->text().isEmpty());

    // The own posts' badge is the accent at alpha 32 over the page's #222222.
    QWidget host;
    // The id selector keeps the background on the host; a bare QWidget rule would match the child
    // widgets as well.
    host.setStyleSheet(QStringLiteral("QWidget#host { background: #222222; }") + ui::news_rows_style());
    host.setObjectName("host");
    host.setAttribute(Qt::WA_StyledBackground);
    host.resize(400, 40);
    auto* own = new ui::NewsRow(&host);
    own->set_data(Json{{"id", 2}, {"source", "vardant"}, {"title", "Own"}}, std::chrono::system_clock::now());
    own->resize(400, 30);
    host.show();
    EXPECT_EQ(own->badge()->text(), "Vardant");
    const QImage shot = host.grab().toImage();
    // The shot is of the host, so the badge's point has to be mapped to host coordinates. The shot
    // further down is of the row itself and maps to the row.
    const QPoint corner = own->badge()->mapTo(&host, QPoint(2, 2));
    const QColor color = shot.pixelColor(corner);
    // The numbers fit #60b0ff at that alpha: red is 34 + (96 - 34) * 32 / 255, about 42, and green
    // and blue come to 52 and 62 in the same way. The margin of 2 allows for rounding.
    EXPECT_NEAR(color.red(), 42, 2);
    EXPECT_NEAR(color.green(), 52, 2);
    EXPECT_NEAR(color.blue(), 62, 2);
    const QImage steam_shot = [&] {
        steam.resize(400, 30);
        steam_host.show();
        return steam.grab().toImage();
    }();
    EXPECT_EQ(steam_shot.pixelColor(steam.badge()->mapTo(&steam, QPoint(2, 2))), QColor("#1b2838"));
}

class NewsListPage : public DashboardRig {};

TEST_F(NewsListPage, TheFixtureListAndTheNextReplysNewPostAnnounced) {
    // Connected before the page exists, so an announcement from its very first reply would be
    // counted too.
    QSignalSpy announced(&signals_, &ui::AppSignals::new_news_post);
    auto page = make_page();
    ASSERT_TRUE(wait_rows(*page, 4));
    const auto& rows = page->news_list()->rows();
    EXPECT_EQ(rows[0]->badge()->text(), "EU News");
    // The ages are measured against the rig's clock, which is why fixed texts can be expected.
    EXPECT_EQ(rows[0]->date()->text(), "1h ago");
    EXPECT_EQ(rows[1]->badge()->text(), "Vardant");
    EXPECT_EQ(rows[1]->date()->text(), "1d ago");
    EXPECT_EQ(rows[2]->date()->text(), "Nov 20, 2023");
    EXPECT_EQ(rows[3]->title()->text(), "<b>No id</b>");
    EXPECT_EQ(rows[3]->date()->text(), "");
    EXPECT_GE(requests_to("GET", "/api/news?limit=500"), 1u);
    EXPECT_EQ(announced.count(), 0);

    // A failed fetch keeps the posts, then the list with one more post: one announcement.
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    fake_.add_fault(fake::Fault::reply("GET", "/api/news", 500, Json{{"error", "down"}}));
    // The failed reply must neither clear the rows nor raise the notice, since posts are already
    // on show.
    page->fetch_news();
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    QCoreApplication::processEvents();
    EXPECT_TRUE(wait_rows(*page, 4));
    EXPECT_FALSE(page->news_list()->empty_label()->isVisible());
    EXPECT_FALSE(page->news_list()->failure_notice()->isVisible());
    Json more = fake_.fixture("site/news");
    more.push_back(Json{{"id", 6}, {"title", "Fresh"}, {"summary", "New things"}, {"source", "vardant"}});
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    fake_.add_fault(fake::Fault::reply("GET", "/api/news", 200, more));
    page->fetch_news();
    ASSERT_TRUE(wait_rows(*page, 5));
    // Of the five posts just the one with id 6 is new, which also shows that the failure did not
    // reset the seen posts.
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced[0][0].toString(), "Fresh");
    EXPECT_EQ(announced[0][1].toString(), "New things");
}

TEST_F(NewsListPage, AFailedFirstFetchSaysWhatFailedAndRetries) {
    // Has to be in place before the pages are made, as they are built on this client.
    site_ = impatient_site_client(config_, tokens_);
    for (const auto& c : fake::page_fault_cases("GET", "/api/news")) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's fault and lets its held answers go, so that one case cannot
        // affect the next.
        fake_.clear_faults();
        fake_.release_delayed();
        fake_.add_fault(c.fault);
        auto page = make_page();
        ui::LoadFailureNotice* notice = page->news_list()->failure_notice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, kNewsDeadline));
        EXPECT_TRUE(notice->message().startsWith(QString::fromStdString("Failed to load posts: " + c.shown)))
            << notice->message().toStdString();
        EXPECT_FALSE(page->news_list()->empty_label()->isVisible());
        fake_.clear_faults();
        fake_.release_delayed();
        // The failed fetch must be over before the click, or the retry could meet a fetch still
        // under way.
        ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
        notice->retry_button()->click();
        ASSERT_TRUE(wait_rows(*page, 4));
        EXPECT_FALSE(notice->isVisible());
    }
    // An answer with no posts is no failure.
    fake_.add_fault(fake::Fault::reply("GET", "/api/news", 200, Json::array()));
    auto page = make_page();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->news_list()->empty_label()->isVisible(); }, kNewsDeadline));
    EXPECT_EQ(page->news_list()->empty_label()->text(), "No posts available");
    EXPECT_FALSE(page->news_list()->failure_notice()->isVisible());
}

TEST_F(NewsListPage, TheTimerFetchesWhileHiddenButNeverTwiceAtOnce) {
    timing_.news_refresh = std::chrono::milliseconds(5);
    fake_.add_fault(fake::Fault::delayed("GET", "/api/news", std::chrono::seconds(60), 1));
    auto page = make_page(false);
    QSignalSpy ticks(page->news_timer(), &QTimer::timeout);
    // The timer fires again and again while the first answer is held back.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests_to("GET", "/api/news?limit=500") == 1; }, kNewsDeadline));
    // Counting starts afresh once the first request is in, so the five ticks all fall while its
    // answer is held.
    ticks.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks.count() >= 5; }, kNewsDeadline));
    EXPECT_EQ(requests_to("GET", "/api/news?limit=500"), 1u);
    fake_.release_delayed();
    // Three requests mean the held one and two more: the timer goes on fetching once the answer is
    // in, though the page was never shown.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return requests_to("GET", "/api/news?limit=500") >= 3; }, kNewsDeadline));
    EXPECT_FALSE(page->isVisible());
}

TEST_F(NewsListPage, TheShownDatesCountOnWithoutAFetch) {
    timing_.relative_dates = std::chrono::milliseconds(5);
    auto page = make_page();
    ASSERT_TRUE(wait_rows(*page, 4));
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    // Taken when no fetch is running, so any later rise would come from the date refresh.
    const size_t fetches = requests_to("GET", "/api/news?limit=500");
    const auto& rows = page->news_list()->rows();
    ASSERT_EQ(rows[0]->date()->text(), "1h ago");
    // One hour plus two gives "3h ago", with the text rewritten in the existing row.
    clock_.advance(std::chrono::hours(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows[0]->date()->text() == "3h ago"; }, kNewsDeadline));
    EXPECT_EQ(requests_to("GET", "/api/news?limit=500"), fetches);
}

TEST_F(NewsListPage, EveryShowFetches) {
    auto page = make_page();
    ASSERT_TRUE(wait_rows(*page, 4));
    ASSERT_TRUE(QTest::qWaitFor([] { return !news_threads_running(); }, kNewsDeadline));
    // The first show has already fetched, so the count is taken after it and the second show must
    // add to it.
    const size_t before = requests_to("GET", "/api/news?limit=500");
    page->hide();
    page->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests_to("GET", "/api/news?limit=500") == before + 1; },
                                kNewsDeadline));
}

// 143,909 posts for a request of 500 once kept the window busy for minutes;
// an element that is no post made an empty row.
TEST_F(NewsListPage, NoMoreRowsThanThePostsAskedForAndNoneForWhatIsNoPost) {
    // The three elements that are no posts come first on purpose. The list is cut to 500 before
    // they are dropped, which leaves posts 1 to 497; dropping them first would end at Post 500.
    Json posts = Json::array({nullptr, "text", 7});
    for (int id = 1; id <= 800; ++id)
        posts.push_back(Json{{"id", id}, {"title", "Post " + std::to_string(id)}, {"source", "vardant"}});
    fake_.add_fault(fake::Fault::reply("GET", "/api/news", 200, posts, 0));
    auto page = make_page();
    // The 500 elements asked for, less the three that are no posts.
    ASSERT_TRUE(wait_rows(*page, 497));
    const auto& rows = page->news_list()->rows();
    EXPECT_EQ(rows.size(), 497u);
    EXPECT_EQ(rows.front()->title()->text(), "Post 1");
    EXPECT_EQ(rows.back()->title()->text(), "Post 497");
    fake_.clear_faults();
}

}  // namespace
}  // namespace vardant::test
