// The title bar against the real data client and the in-process fake
// service, on a plain host window (the main window's own minimum size would
// hide the snap sizes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/ui/shell/search_popup.h"
#include "client/ui/shell/title_bar.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"
#include "tests/support/ui/qt_print.h"

namespace vardant::ui {
namespace {

using fake::Fault;
using std::chrono::milliseconds;

// Drives CustomTitleBar end to end. Text in its search field passes the debounce timer to a worker
// thread, which asks an in-process fake service, and the answer comes back through the event loop
// as a scored list that the popup shows. Tests also read the bar's internal members, since its
// signals do not report timers or search versions. As results, moves and resizes arrive late, the
// tests wait on conditions up to a shared deadline. A derived fixture adds synthetic mouse events
// for dragging and snapping, and one test outside the fixtures feeds the service its own records.
constexpr auto kDeadline = 10000;  // ms, for QTest::qWaitFor

// Looks at all threads of the process by name, so it covers the workers of any title bar. An entry
// that is still listed but no longer alive does not hold up a wait.
bool search_threads_running() {
    const auto threads = active_threads();
    return std::any_of(threads.begin(), threads.end(),
                       [](const ThreadInfo& t) { return t.name == "title-search" && t.alive; });
}

// A record without a "Name" adds an empty string instead of being skipped, so the size of the
// result equals the number of records.
QStringList names_of(const Json& list) {
    QStringList names;
    for (const auto& record : list) names.append(QString::fromStdString(record.value("Name", std::string())));
    return names;
}

class TitleBarTest : public ::testing::Test {
protected:
    // The config gets the fake's address before the client is built from it. The bar then takes a
    // shared reference to that client, so the client lives at least as long as the fixture's own
    // pointer.
    TitleBarTest() : fake_(fake::FakeServiceOptions{test::fixture_path("ui/service"), true}) {
        fake_.start();
        config_.set_api_base_url(fake_.public_base());
        api::DataClientOptions options;
        options.cache_dir = dir_.path() / "cache";
        client_ = std::make_shared<api::DataClient>(config_, options);
        ShellTiming timing;
        // Both delays are set here, so the tests do not depend on the bar's default timing, and
        // the waits below end soon.
        timing.search_debounce = milliseconds(30);
        timing.focus_loss_hide = milliseconds(10);
        // The bar is a child of host_, which deletes it; bar_ is only a pointer for access and
        // must not be deleted here.
        bar_ = new CustomTitleBar(&host_, TitleBarArgs{client_, timing});
        auto* layout = new QVBoxLayout(&host_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar_);
        layout->addStretch();
        // Without a window frame, pos() and the top left of geometry() are the same point, and the
        // drag tests compare both with plain cursor arithmetic.
        host_.setWindowFlag(Qt::FramelessWindowHint);
        host_.setGeometry(100, 100, 1000, 300);
        host_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host_));
    }
    ~TitleBarTest() override {
        // Workers finish against the running fake; their results go nowhere.
        EXPECT_TRUE(QTest::qWaitFor([] { return !search_threads_running(); }, kDeadline));
        // A finished worker may have left its result in the event queue. Delivering it here
        // happens while the bar still exists, because the members are destroyed only after this
        // body.
        QCoreApplication::sendPostedEvents();
        // The client closes before the service stops, and both come after the last worker has
        // ended, so no search is cut off halfway.
        client_->close();
        fake_.stop();
    }

    // Counts what reached the service. A query that is still waiting in the debounce timer is not
    // included.
    size_t searches() const { return fake_.requests_to("GET", "/pub/search").size(); }
    SearchResultsPopup& popup() { return *bar_->search_popup_; }
    // setText() replaces the whole text in one change, so "lo" does not pass through "l" as it
    // would with single key presses.
    void type(const QString& text) {
        bar_->search_->setFocus();
        bar_->search_->setText(text);
    }
    // Both conditions are needed: a popup that stayed visible from an earlier search still carries
    // the earlier query.
    bool wait_for_popup_query(const QString& query) {
        return QTest::qWaitFor([&] { return popup().isVisible() && popup().query_ == query; }, kDeadline);
    }

    // Members are destroyed in reverse order: host_ goes first and takes the bar with it, then the
    // client, the config, the service and the folder. home_ is built first and destroyed last, so
    // it encloses them all. Keep this order when adding members.
    test::ScopedHome home_;
    test::TempDir dir_;
    fake::FakeService fake_;
    AppConfig config_;
    std::shared_ptr<api::DataClient> client_;
    QWidget host_;
    CustomTitleBar* bar_ = nullptr;
};

// Starts from a visible popup, so that hiding it is a real change. " l " has three characters but
// only one after trimming, and it counts as too short. The checks do not wait, so the popup must
// hide and the timer must stop within the text change itself.
TEST_F(TitleBarTest, ShortQueriesSearchNothingAndHideThePopup) {
    type("lo");
    ASSERT_TRUE(wait_for_popup_query("lo"));
    for (const QString text : {"l", " l ", ""}) {
        type(text);
        EXPECT_FALSE(popup().isVisible()) << text.toStdString();
        EXPECT_FALSE(bar_->search_timer_.isActive()) << text.toStdString();  // nothing will be sent
    }
    // The single request is the opening "lo". With the timer found inactive after each short text,
    // no further one can be pending.
    EXPECT_EQ(searches(), 1u);
}

// Real key presses give the field "l" first and then "lo"; only the second text is long enough to
// search, hence exactly one request.
TEST_F(TitleBarTest, TwoLettersSendOneSearchAndShowRankedGroups) {
    QTest::keyClicks(bar_->search_, "lo");
    ASSERT_TRUE(wait_for_popup_query("lo"));
    const auto requests = fake_.requests_to("GET", "/pub/search");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/pub/search?query=lo&fuzzy=true");
    // Longtooth 891, Long Blade 890, then the word match 772.
    EXPECT_EQ(names_of(bar_->last_scored_),
              (QStringList{"Longtooth", "Long Blade", "Arctic Long Blade, Mk 2"}));
    // The two prefix scores equal 900 less the length of the name: "Longtooth" has 9 characters
    // and gives 891, "Long Blade" has 10 and gives 890.
    EXPECT_EQ(bar_->last_scored_[0]["_score"], 891);
    const auto headers = popup().findChildren<QLabel*>("searchGroupHeader");
    // Three hits under two headers, so hits share a group. The first group is the one that holds
    // the best hit, Longtooth.
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0]->text(), "Mob");

    // Under the field, as wide as it.
    const QPoint field_corner = bar_->search_->mapToGlobal(bar_->search_->rect().bottomLeft());
    // rect().bottomLeft() is the field's last pixel row, not the one after it, so the offset of 2
    // leaves one free row. A field 30 px high ends at row 29 and the popup starts at row 31.
    EXPECT_EQ(popup().pos(), field_corner + QPoint(0, 2));
    EXPECT_EQ(popup().width(), bar_->search_->width());
}

TEST_F(TitleBarTest, OnlyTheNewestQueryIsShown) {
    // The delay keeps the first answer on its way while the next query is typed.
    fake_.add_fault(Fault::delayed("GET", "/pub/search", milliseconds(300)));
    type("lo");
    // Version 1 means that the first search has really started. Without this wait the debounce
    // could merge both texts into one request, and there would be no stale answer to ignore.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_->search_version_ == 1; }, kDeadline));
    type("lon");
    ASSERT_TRUE(wait_for_popup_query("lon"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !search_threads_running(); }, kDeadline));
    // With all workers ended and the queue delivered, a late "lo" answer has had its chance to
    // replace "lon" before the checks below.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(searches(), 2u);
    EXPECT_EQ(popup().query_, "lon");
    EXPECT_EQ(bar_->search_version_, 2);
}

TEST_F(TitleBarTest, ResultsForAClearedFieldStayHidden) {
    fake_.add_fault(Fault::delayed("GET", "/pub/search", milliseconds(300)));
    type("lo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar_->search_version_ == 1; }, kDeadline));
    type("l");
    ASSERT_TRUE(QTest::qWaitFor([] { return !search_threads_running(); }, kDeadline));
    // Delivers the late answer first; otherwise the popup could count as hidden merely because the
    // result had not arrived yet.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(popup().isVisible());
}

TEST_F(TitleBarTest, NoMatchShowsTheEmptyStateAndEnterSubmitsTheLastList) {
    fake_.add_fault(
        Fault::reply("GET", "/pub/search", 200, Json::array({{{"Name", "Zzyzx"}, {"Type", "Mob"}}})));
    QSignalSpy submitted(bar_, &CustomTitleBar::search_submitted);
    type("lo");
    ASSERT_TRUE(wait_for_popup_query("lo"));
    // The service did return a record, but its name does not match "lo", so scoring drops it. The
    // empty state therefore depends on the scored list and not on the raw reply.
    EXPECT_TRUE(bar_->last_scored_.empty());
    EXPECT_EQ(popup().findChildren<QWidget*>("searchCreateRow").size(), 19);

    // Escape closes the popup; Enter then submits the text with the (empty) last list.
    QTest::keyClick(bar_->search_, Qt::Key_Escape);
    EXPECT_FALSE(popup().isVisible());
    QTest::keyClick(bar_->search_, Qt::Key_Return);
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0][0].toString(), "lo");
    // The signal carries an empty array, not null, so a receiver can loop over it without a
    // special case.
    EXPECT_EQ(submitted[0][1].value<Json>(), Json::array());

    // A newer search's list goes with the next Enter, also for another text.
    type("long");
    // The prepared reply was used up by the first search; this one is answered from the fixture
    // folder and finds three records.
    ASSERT_TRUE(wait_for_popup_query("long"));
    QTest::keyClick(bar_->search_, Qt::Key_Escape);
    // Enter follows at once, with no wait for a search of "zz". The text submitted is the new one
    // while the list is still that of "long", so a receiver cannot assume that the two belong
    // together.
    bar_->search_->setText("zz");
    QTest::keyClick(bar_->search_, Qt::Key_Enter);
    ASSERT_EQ(submitted.size(), 2);
    EXPECT_EQ(submitted[1][0].toString(), "zz");
    EXPECT_EQ(names_of(submitted[1][1].value<Json>()).size(), 3);
}

TEST_F(TitleBarTest, ChoosingInThePopupHidesItUntilTheNextSearch) {
    QSignalSpy selected(bar_, &CustomTitleBar::result_selected);
    QSignalSpy submitted(bar_, &CustomTitleBar::search_submitted);
    type("lo");
    ASSERT_TRUE(wait_for_popup_query("lo"));
    // While the popup is visible, keys pressed in the field go to it first: Down highlights the
    // first row and Return chooses it. That is why the result signal fires and the submit signal
    // does not.
    QTest::keyClick(bar_->search_, Qt::Key_Down);
    QTest::keyClick(bar_->search_, Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].value<Json>()["Name"], "Longtooth");
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_FALSE(popup().isVisible());
    EXPECT_EQ(bar_->search_->text(), "lo");  // the popup took the keys, the field kept its text

    // The next focus gain only clears the mark; the one after shows the list again.
    bar_->search_->clearFocus();
    bar_->search_->setFocus();
    EXPECT_FALSE(popup().isVisible());
    bar_->search_->clearFocus();
    bar_->search_->setFocus();
    EXPECT_TRUE(popup().isVisible());
}

TEST_F(TitleBarTest, MovingTheWindowHidesThePopup) {
    type("lo");
    ASSERT_TRUE(wait_for_popup_query("lo"));
    // The window system may report the move later, so the hiding is waited for.
    host_.move(150, 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup().isVisible(); }, kDeadline));
}

// The popup reaches down to the screen's available bottom at most (less a
// margin) and scrolls past it; its rows are never squeezed.
TEST_F(TitleBarTest, ThePopupStopsAboveTheScreenBottomAndScrolls) {
    // Four types with five records each give 20 rows. All names begin with "lo", so scoring drops
    // none of them.
    Json many = Json::array();
    for (const char* type : {"Weapon", "Mob", "Skill", "Pet"}) {
        for (int i = 0; i < 5; ++i)
            many.push_back({{"Name", std::string("lo ") + type + std::to_string(i)}, {"Type", type}});
    }
    fake_.add_fault(Fault::reply("GET", "/pub/search", 200, many));
    const QRect area = host_.screen()->availableGeometry();
    // The window ends exactly on the last available row: its top is bottom - 300 and its height
    // 301. That leaves less room below the field than 20 rows need.
    host_.setGeometry(100, area.bottom() - 300, 1000, 301);
    type("lo");
    ASSERT_TRUE(wait_for_popup_query("lo"));
    ASSERT_EQ(popup().row_widgets_.size(), 20u);
    const int top = bar_->search_->mapToGlobal(bar_->search_->rect().bottomLeft()).y() + 2;
    // 8 px stay free at the bottom. With the last available row at 1079 and the popup's top at
    // 820, the height is 1079 - 820 - 8 = 251.
    EXPECT_EQ(popup().height(), area.bottom() - top - 8);
    auto* scroll = popup().findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    for (QWidget* row : popup().row_widgets_) EXPECT_GE(row->height(), row->minimumSizeHint().height());
    // The highlighted row is scrolled into view.
    for (int i = 0; i < 20; ++i) popup().handle_key(Qt::Key_Down);
    // The first Down highlights row 0, so the twentieth reaches row 19, the last one.
    QWidget* last = popup().row_widgets_.back();
    EXPECT_TRUE(scroll->viewport()->rect().contains(
        QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())));
}

TEST_F(TitleBarTest, FieldWidthFollowsTheWindow) {
    // The field takes 30 % of the window's width but at least 300 px: 800 would give 240 and is
    // raised to 300, 1500 gives 450, 1001 gives 300.3 and ends at 300, 1010 gives 303.
    for (const auto& [window_width, field_width] :
         {std::pair{800, 300}, {1500, 450}, {1001, 300}, {1010, 303}}) {
        host_.resize(window_width, 300);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar_->search_->width() == field_width; }, kDeadline))
            << window_width << " gives " << bar_->search_->width();
    }
}

TEST_F(TitleBarTest, ArrowsAndUpdateIndicatorShowTheirState) {
    // Renders the widget and looks for the colour in the picture, so it checks what is painted and
    // not merely which style is set.
    const auto holds = [](QWidget* w, const char* color) {
        return test::count_color(w->grab().toImage(), QRect(0, 0, w->width(), w->height()), QColor(color)) >
               0;
    };
    EXPECT_FALSE(bar_->back_btn_->isEnabled());
    EXPECT_TRUE(holds(bar_->back_btn_, "#555555"));
    EXPECT_FALSE(holds(bar_->back_btn_, "#aaaaaa"));
    // The first argument is for the back arrow, the second for the forward arrow.
    bar_->set_nav_enabled(true, false);
    EXPECT_TRUE(bar_->back_btn_->isEnabled());
    EXPECT_TRUE(holds(bar_->back_btn_, "#aaaaaa"));
    EXPECT_FALSE(bar_->forward_btn_->isEnabled());
    EXPECT_FALSE(holds(bar_->forward_btn_, "#aaaaaa"));

    EXPECT_FALSE(bar_->update_btn_->isVisible());
    bar_->show_update_available("1.5.0");
    EXPECT_TRUE(bar_->update_btn_->isVisible());
    EXPECT_TRUE(bar_->update_btn_->toolTip().contains("Update available: v1.5.0"));
    const int w = bar_->update_btn_->width();
    // Looks only at the 8 by 8 px square near the button's upper right corner, where the green
    // mark must appear; green elsewhere would not count.
    EXPECT_GT(
        test::count_color(bar_->update_btn_->grab().toImage(), QRect(w - 12, 4, 8, 8), QColor("#16a34a")), 0);
    bar_->hide_update_indicator();
    EXPECT_FALSE(bar_->update_btn_->isVisible());
}

// The service's hits carry the display name and a location's sub-type, and
// the popup shows them; other members of the records stay behind.
TEST(TitleBarSearchHits, CarryWhatThePopupShows) {
    test::ScopedHome home;
    test::TempDir dir;
    test::write_file(dir.path() / "service" / "pub" / "vendors.json", R"([
      {"Id": 1, "Name": "Lorena", "Type": "Location", "LocationType": "Npc",
       "Properties": {"Type": "Npc", "Coordinates": {"Longitude": 1}}},
      {"Id": 2, "Name": "Lobby", "DisplayName": "Lobby Hall", "Type": "Location",
       "Properties": {"Type": "WaveEvent", "Description": "long text"}}])");
    fake::FakeService fake(fake::FakeServiceOptions{dir.path() / "service", true});
    fake.start();
    AppConfig config;
    config.set_api_base_url(fake.public_base());
    api::DataClientOptions options;
    options.cache_dir = dir.path() / "cache";
    auto client = std::make_shared<api::DataClient>(config, options);

    // Called directly, so it blocks until the service has answered. This checks the records
    // themselves before the bar gets to show them.
    const Json hits = client->search("lo");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]["LocationType"], "Npc");
    EXPECT_EQ(hits[0]["Properties"], (Json{{"Type", "Npc"}}));
    EXPECT_EQ(hits[1]["DisplayName"], "Lobby Hall");
    EXPECT_EQ(hits[1]["Properties"], (Json{{"Type", "WaveEvent"}}));

    QWidget host;
    auto* bar = new CustomTitleBar(&host, TitleBarArgs{client, ShellTiming{}});
    host.resize(1000, 300);
    host.show();
    bar->search_->setText("lo");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->search_popup_->isVisible(); }, kDeadline));
    QStringList shown;
    // findChildren() follows the order of the widget tree, so the collected texts also check the
    // order of the rows and that each name comes before its badge.
    for (const auto* label : bar->search_popup_->findChildren<QLabel*>()) {
        if (label->objectName() == "searchResultName" || label->objectName() == "searchResultBadge") {
            shown.append(label->text());
        }
    }
    // The order follows Name, not the display name shown: "Lobby" has 5 letters and scores 895,
    // "Lorena" has 6 and scores 894. Counted by "Lobby Hall", the first would get 890 and fall
    // behind. Lobby has no LocationType, so its badge comes from Properties.
    EXPECT_EQ(shown, (QStringList{"Lobby Hall", "Wave Event", "Lorena", "NPC"}));  // 895 before 894
    EXPECT_TRUE(QTest::qWaitFor([] { return !search_threads_running(); }, kDeadline));
    client->close();
    fake.stop();
}

// Drags with explicit global positions, as a window system delivers them.
class TitleBarDragTest : public TitleBarTest {
protected:
    QRect area() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // A point of the bar that no child covers, in bar coordinates.
    QPoint free_spot() const {
        const QPoint spot(bar_->title_label_->geometry().right() + 20, 10);
        // send() delivers straight to the bar and would bypass a child. This check keeps the spot
        // one where a real press would reach the bar too.
        EXPECT_EQ(bar_->childAt(spot), nullptr);
        return spot;
    }
    // sendEvent() returns after the bar has handled the event. As Qt does for real input, a move
    // names no button of its own and tells the held ones through `buttons`; a release no longer
    // lists the button let go.
    void send(QEvent::Type type, const QPoint& local, const QPoint& global, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar_, &event);
    }
    // Presses at `local`, moves so that the cursor ends at `to`, releases there.
    void drag(const QPoint& local, const QPoint& to) {
        send(QEvent::MouseButtonPress, local, bar_->mapToGlobal(local), Qt::LeftButton);
        // The local position is computed anew for each event, because the window follows the
        // cursor: after this move the same global point lies elsewhere in the bar.
        send(QEvent::MouseMove, bar_->mapFromGlobal(to), to, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, bar_->mapFromGlobal(to), to, Qt::NoButton);
    }
};

TEST_F(TitleBarDragTest, ReleaseNearTheTopMaximisesAndNearASideFillsThatHalf) {
    const QRect a = area();
    const QPoint spot = free_spot();

    drag(spot, QPoint(a.left() + 500, a.top() + 9));  // just below the snap line: dropped as moved
    EXPECT_FALSE(host_.isMaximized());
    // The bar fills the host's top left corner without margins, so the window's position is the
    // cursor's less the grabbed spot.
    EXPECT_EQ(host_.pos(), QPoint(a.left() + 500, a.top() + 9) - spot);

    drag(spot, QPoint(a.left() + 4, a.top() + 400));
    const int half = a.width() / 2;  // 959 on a 1919 px work area
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return host_.geometry() == QRect(a.left(), a.top(), half, a.height()); }, kDeadline))
        << host_.geometry().x() << "," << host_.width();

    // right() is the last column inside the area. Both halves have the rounded-down width, so on
    // 1919 px the right one starts at 959 and covers 959 columns, leaving the last column free.
    drag(spot, QPoint(a.right() - 3, a.top() + 400));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return host_.geometry() == QRect(a.left() + half, a.top(), half, a.height()); }, kDeadline));

    drag(spot, QPoint(a.left() + 600, a.top() + 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host_.isMaximized(); }, kDeadline));
    bar_->update_maximize_icon();
    EXPECT_EQ(bar_->max_btn_->text(), QStringLiteral("\u2750"));
}

TEST_F(TitleBarDragTest, DraggingOutOfASnapMaximiseRestoresThePreSnapSize) {
    const QRect a = area();
    host_.setGeometry(a.left() + 200, a.top() + 200, 1000, 300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return host_.geometry() == QRect(a.left() + 200, a.top() + 200, 1000, 300); }, kDeadline));
    drag(free_spot(), QPoint(a.left() + 700, a.top() + 2));
    // The maximised state can be set before the layout has widened the bar. The grab point below
    // is computed from the full width, so both are awaited.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return host_.isMaximized() && bar_->width() == a.width(); }, kDeadline));

    // Grab the maximised bar at three quarters of its width and pull it down by 4 px:
    // the window comes out at its size before the snap, three quarters of it left of the cursor.
    const QPoint grab(a.width() * 3 / 4, 10);
    ASSERT_EQ(bar_->childAt(grab), nullptr);
    const QPoint pressed = bar_->mapToGlobal(grab);
    send(QEvent::MouseButtonPress, grab, pressed, Qt::LeftButton);
    const QPoint to = pressed + QPoint(0, 4);
    send(QEvent::MouseMove, grab + QPoint(0, 4), to, Qt::LeftButton);
    // The grab at three quarters of the width falls on 750 of 1000 px, and 10 px below the top. On
    // a 1920 px wide area starting at 0,0 the press is at 1440,10, the cursor moves to 1440,14,
    // and the window lands at 690,4.
    const QRect expected(to.x() - 750, to.y() - 10, 1000, 300);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !host_.isMaximized() && host_.geometry() == expected; }, kDeadline))
        << host_.geometry().x() << "," << host_.geometry().y() << " " << host_.width() << "x"
        << host_.height();
    // The remembered size is used up by the restore, so later moves of this drag do not apply it
    // again.
    EXPECT_FALSE(bar_->pre_snap_geometry_.has_value());

    // The drag goes on from there with the new grab offset.
    const QPoint further = to + QPoint(-300, 200);
    send(QEvent::MouseMove, bar_->mapFromGlobal(further), further, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, bar_->mapFromGlobal(further), further, Qt::NoButton);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return host_.geometry() == expected.translated(-300, 200); }, kDeadline));
}

TEST_F(TitleBarDragTest, TheTitleTextNeitherDragsNorMaximises) {
    const QPoint before = host_.pos();
    QTest::mouseDClick(bar_->title_label_, Qt::LeftButton);
    QTest::mousePress(bar_->title_label_, Qt::LeftButton);
    // Checked while the button is still down, since an empty value after the release would prove
    // nothing about the press.
    EXPECT_FALSE(bar_->drag_pos_.has_value());
    QTest::mouseRelease(bar_->title_label_, Qt::LeftButton);
    EXPECT_FALSE(host_.isMaximized());
    EXPECT_EQ(host_.pos(), before);

    // The same double click on the bar itself toggles.
    QTest::mouseDClick(bar_, Qt::LeftButton, {}, free_spot());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host_.isMaximized(); }, kDeadline));
}

}  // namespace
}  // namespace vardant::ui
