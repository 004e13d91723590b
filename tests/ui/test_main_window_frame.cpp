// The window's frame and history: where it opens, the resize grips, the page
// history with its scroll offsets, the application-wide press filter, a page
// that fails to build, and closing to the tray. Runs on two screens: A
// 1920x1080 at 0,0 and B 1024x600 at 1920,0.
#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/logger.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/title_bar.h"
#include "client/ui/theme.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui/window_harness.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vardant {
namespace {

using ui::MainWindow;
using ui::NavState;

// GoogleTest builds a new fixture for each test, so each starts with its own harness. A test calls
// harness.make_window() before it uses window() or the helpers built on it.
class MainWindowFrame : public ::testing::Test {
protected:
    // Runs once before the suite's first test, not before each one.
    static void SetUpTestSuite() { log::init(true); }

    // Looks the window up at each call, so after another make_window() it reaches the current one.
    MainWindow& window() { return *harness.window; }
    std::vector<std::string> journal() const { return harness.journal->entries(); }
    // Counts entries that match as a whole: "wiki.set_scroll(350)" does not match
    // "wiki.set_scroll(0)".
    size_t journal_count(const std::string& entry) const {
        const auto entries = journal();
        return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    // Returns null when the widget at this index is not a FakePage. Pages are built on their first
    // visit, so visit the page before asking for it.
    test::FakePage* page(int index) { return qobject_cast<test::FakePage*>(window().pages_->widget(index)); }
    int shown_index() { return window().pages_->currentIndex(); }
    // What a click on a sidebar button does.
    void visit(int index) { window().sidebar_->set_active(index); }

    test::WindowHarness harness;
};

// A child that counts the presses it receives.
class PressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // Counts presses of any button. Accepting the event keeps it from travelling on to the parent
    // widget.
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        event->accept();
    }
};

TEST_F(MainWindowFrame, OpensCentredOnTheScreenHoldingTheStoredCentre) {
    struct Case {
        const char* name;
        std::optional<std::array<int64_t, 2>> stored;
        QRect expected;
    };
    // On screen A the default 1100x700 is centred: (1920 - 1100) / 2 = 410 and (1080 - 700) / 2 =
    // 190. A stored point on no screen gives the same result as none. On B the 640 height exceeds
    // the 600 available, so the top stays at 0 and the rest runs past the bottom.
    const Case cases[] = {
        // B's work area is 1024x600: the width is clipped, the height held at the 640 minimum.
        {"on screen B", std::array<int64_t, 2>{2400, 300}, QRect(1920, 0, 1024, 640)},
        {"on no screen", std::array<int64_t, 2>{5000, 5000}, QRect(410, 190, 1100, 700)},
        {"none stored", std::nullopt, QRect(410, 190, 1100, 700)},
    };
    // The cases depend on the two-screen layout; with one screen, the point 2400,300 would lie
    // nowhere.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    for (const Case& c : cases) {
        // The stored centre must be set before the window is made, since the geometry is read
        // straight afterwards without showing it. Setting it in each round, even to nullopt, also
        // clears the value of the round before.
        harness.shell->config().set_main_window_screen_center(c.stored);
        harness.make_window();
        EXPECT_EQ(window().geometry(), c.expected) << c.name;
        EXPECT_EQ(window().windowTitle(), "Vardant");
        EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    }
}

TEST_F(MainWindowFrame, SavesTheWindowCentreIntoTheSettingsFile) {
    harness.make_window();
    window().save_geometry();
    // QRect::center() works with the last pixel inside the rectangle: x runs from 410 to 1509, and
    // (410 + 1509) / 2 = 959 in whole numbers; y runs from 190 to 889, which gives 539. Hence not
    // 960,540.
    const std::array<int64_t, 2> centre{959, 539};
    EXPECT_EQ(harness.shell->config().main_window_screen_center(), centre);
    // Reading the file again shows that the centre reached the disk and not just the configuration
    // in memory.
    const AppConfigValues saved = load_config(harness.shell->config_path());
    EXPECT_EQ(AppConfig(saved).main_window_screen_center(), centre);
}

TEST_F(MainWindowFrame, GripsHideWhenMaximisedAndReturnAtTheirEdgesWhenRestored) {
    harness.make_window();
    ASSERT_TRUE(harness.show_window());
    // Stops the test here if the count is off, because the checks below index grips_ up to 7.
    ASSERT_EQ(window().grips_.size(), 8u);

    window().showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().isMaximized(); }));
    for (const auto& [grip, edges] : window().grips_) EXPECT_FALSE(grip->isVisible()) << int(edges);

    window().showNormal();
    // Waits for the width as well as the state, since the geometry may follow the change of state
    // later and the expected rectangles are computed from it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window().isMaximized() && window().width() == 1100; }));
    const int w = window().width();
    const int h = window().height();
    const int g = ui::GRIP;
    // Listed in the order of grips_: four edge strips, then four corners. The strips are shortened
    // by g at both ends to leave room for the g by g corners; the top one starts at g and is w - 2
    // * g wide.
    const std::vector<std::pair<Qt::Edges, QRect>> expected{
        {Qt::TopEdge, QRect(g, 0, w - 2 * g, g)},
        {Qt::BottomEdge, QRect(g, h - g, w - 2 * g, g)},
        {Qt::LeftEdge, QRect(0, g, g, h - 2 * g)},
        {Qt::RightEdge, QRect(w - g, g, g, h - 2 * g)},
        {Qt::TopEdge | Qt::LeftEdge, QRect(0, 0, g, g)},
        {Qt::TopEdge | Qt::RightEdge, QRect(w - g, 0, g, g)},
        {Qt::BottomEdge | Qt::LeftEdge, QRect(0, h - g, g, g)},
        {Qt::BottomEdge | Qt::RightEdge, QRect(w - g, h - g, g, g)},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& [grip, edges] = window().grips_[i];
        EXPECT_EQ(edges, expected[i].first) << i;
        EXPECT_TRUE(grip->isVisible()) << i;
        EXPECT_EQ(grip->geometry(), expected[i].second) << i;
    }
    // The corners lie above the strips they overlap.
    EXPECT_EQ(window().childAt(1, 1), window().grips_[4].first);
}

TEST_F(MainWindowFrame, LeftPressOnAGripAsksForASystemResizeAlongItsEdges) {
    harness.make_window();
    ASSERT_TRUE(harness.show_window());
    std::vector<Qt::Edges> requests;
    ui::ResizeGrip* top_left = window().grips_[4].first;
    // The hook records the requested edges so the test can inspect them. It refers to the local
    // list, so no press may reach this grip once the test has returned.
    top_left->set_resize_hook([&](Qt::Edges edges) { requests.push_back(edges); });

    // The right button comes first, while the list is still empty, so a request from it cannot be
    // mistaken for one from the left button.
    QTest::mousePress(top_left, Qt::RightButton);
    QTest::mouseRelease(top_left, Qt::RightButton);
    EXPECT_TRUE(requests.empty());
    QTest::mousePress(top_left, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(top_left->cursor().shape(), Qt::SizeFDiagCursor);
}

TEST_F(MainWindowFrame, BackAndForwardWalkThePageVisits) {
    harness.make_window();
    visit(ui::PAGE_WIKI);
    visit(ui::PAGE_MAPS);

    // After the two visits the back stack holds dashboard and wiki, with maps current. Going back
    // makes wiki current and puts maps on the forward stack.
    window().navigate_back();
    EXPECT_EQ(shown_index(), ui::PAGE_WIKI);
    EXPECT_EQ(window().sidebar_->active_index_, ui::PAGE_WIKI);
    ASSERT_EQ(window().nav_forward_.size(), 1u);
    EXPECT_EQ(window().nav_forward_[0].page, ui::PAGE_MAPS);

    window().navigate_forward();
    EXPECT_EQ(shown_index(), ui::PAGE_MAPS);
    EXPECT_TRUE(window().nav_forward_.empty());

    // Somewhere new after going back drops what lay ahead.
    window().navigate_back();
    // From wiki, with maps lying ahead, the visit pushes wiki back onto the stack: dashboard,
    // wiki, then skills as current.
    visit(ui::PAGE_SKILLS);
    EXPECT_TRUE(window().nav_forward_.empty());
    ASSERT_EQ(window().nav_back_.size(), 2u);
    EXPECT_EQ(window().nav_back_[0].page, ui::PAGE_DASHBOARD);
    EXPECT_EQ(window().nav_back_[1].page, ui::PAGE_WIKI);
    EXPECT_EQ(window().nav_current_.page, ui::PAGE_SKILLS);

    // The arrows follow the stacks.
    EXPECT_TRUE(window().title_bar_->back_btn_->isEnabled());
    EXPECT_FALSE(window().title_bar_->forward_btn_->isEnabled());
}

TEST_F(MainWindowFrame, EqualSubStatesMakeOneEntryWhateverTheirScroll) {
    harness.make_window();
    visit(ui::PAGE_WIKI);
    test::FakePage* wiki = page(ui::PAGE_WIKI);
    ASSERT_NE(wiki, nullptr);
    const QStringList path{"Weapons", "X"};
    wiki->move_to(path);
    // Taken after the first move_to, so the entry which that move made is already part of the
    // count.
    const size_t entries = window().nav_back_.size();
    wiki->scroll_to(120);
    // A newly built list with equal contents, so comparing by identity would wrongly add an entry.
    // The scroll to 120 in between must not make the state count as new either.
    wiki->move_to(QStringList{"Weapons", "X"});
    EXPECT_EQ(window().nav_back_.size(), entries);

    // Sub-states compare by value: a map with the same keys and values is equal too.
    visit(ui::PAGE_SKILLS);
    test::FakePage* skills = page(ui::PAGE_SKILLS);
    ASSERT_NE(skills, nullptr);
    skills->move_to(QVariantMap{{"tab", 1}, {"skill_filter", QVariant()}});
    const size_t after_skills = window().nav_back_.size();
    // QVariantMap keeps its keys sorted, so the order in which they are written makes no
    // difference.
    skills->move_to(QVariantMap{{"skill_filter", QVariant()}, {"tab", 1}});
    EXPECT_EQ(window().nav_back_.size(), after_skills);
    // A different value under one key is a new sub-state and adds exactly one entry.
    skills->move_to(QVariantMap{{"tab", 2}, {"skill_filter", QVariant()}});
    EXPECT_EQ(window().nav_back_.size(), after_skills + 1);
}

TEST_F(MainWindowFrame, RestoresAStoredScrollAfterTheEventAndNeverAZeroOne) {
    harness.make_window();
    visit(ui::PAGE_WIKI);
    test::FakePage* wiki = page(ui::PAGE_WIKI);
    ASSERT_NE(wiki, nullptr);
    wiki->move_to(QStringList{"Weapons", "X"});
    wiki->scroll_to(350);
    visit(ui::PAGE_MAPS);
    // The page itself now stands at 0, so a later 350 can only come from the offset stored when
    // the wiki was left.
    wiki->scroll_to(0);

    window().navigate_back();
    // The path first; the offset only once the current event is done.
    EXPECT_EQ(journal().back(), "wiki.set_sub_state(Weapons/X)");
    // navigate_back() has returned but no event has been processed since, so a restore done
    // directly inside the call would fail here.
    EXPECT_EQ(journal_count("wiki.set_scroll(350)"), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal_count("wiki.set_scroll(350)") == 1; }));

    // Forward and back again end on the wiki at Weapons/X. The next two steps back reach the
    // wiki's first visit and then the dashboard.
    window().navigate_forward();
    window().navigate_back();
    // The wiki's first visit, then the dashboard: null sub-states, scroll 0.
    window().navigate_back();
    window().navigate_back();
    EXPECT_EQ(window().nav_current_.page, ui::PAGE_DASHBOARD);
    // Lets deferred calls run first. Without this, the zero counts below would hold merely because
    // nothing had had the chance to happen.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(journal_count("maps.set_scroll(0)"), 0u);
    EXPECT_EQ(journal_count("dashboard.set_scroll(0)"), 0u);
    EXPECT_EQ(journal_count("wiki.set_scroll(0)"), 0u);
    // A null sub-state is still handed over (the dashboard shows its list,
    // the wiki keeps its view).
    EXPECT_EQ(journal_count("wiki.set_sub_state(null)"), 1u);
    EXPECT_EQ(journal_count("dashboard.set_sub_state(null)"), 1u);
}

TEST_F(MainWindowFrame, TheActiveButtonAddsNothingAndAPageIsBuiltOnce) {
    harness.make_window();
    // The dashboard is already the active page, so this visit must not create an entry that leads
    // back to itself.
    visit(ui::PAGE_DASHBOARD);
    EXPECT_TRUE(window().nav_back_.empty());

    visit(ui::PAGE_SETTINGS);
    visit(ui::PAGE_WIKI);
    visit(ui::PAGE_SETTINGS);
    EXPECT_EQ(journal_count("settings.create"), 1u);
    EXPECT_EQ(journal_count("dashboard.create"), 1u);
    EXPECT_EQ(window().page_created_, (std::set<int>{ui::PAGE_DASHBOARD, ui::PAGE_WIKI, ui::PAGE_SETTINGS}));
    // The entries are dashboard, settings and wiki, with settings current again. Returning to an
    // existing page still counts as a visit.
    EXPECT_EQ(window().nav_back_.size(), 3u);
}

TEST_F(MainWindowFrame, SideButtonsNavigateAndNeverReachTheWidgetUnderTheMouse) {
    harness.make_window();
    ASSERT_TRUE(harness.show_window());
    visit(ui::PAGE_WIKI);
    visit(ui::PAGE_MAPS);
    ASSERT_NE(page(ui::PAGE_MAPS), nullptr);
    // A child of the maps page, so a press would normally arrive here. Its count stays 0 only if
    // the window takes the press first.
    auto* inside = new PressCounter(page(ui::PAGE_MAPS));
    inside->setGeometry(0, 0, 50, 50);
    inside->show();

    QTest::mousePress(inside, Qt::BackButton);
    EXPECT_EQ(shown_index(), ui::PAGE_WIKI);
    EXPECT_EQ(inside->presses, 0);
    // The press goes to the wiki page because going back has hidden maps, and the counter with it.
    QTest::mousePress(page(ui::PAGE_WIKI), Qt::ForwardButton);
    EXPECT_EQ(shown_index(), ui::PAGE_MAPS);

    // A separate window of the program is not the main window's business.
    QDialog dialog;
    auto* in_dialog = new PressCounter(&dialog);
    in_dialog->setGeometry(0, 0, 50, 50);
    dialog.show();
    // The same button that navigates inside the main window arrives here as an ordinary press, and
    // the shown page stays the same.
    QTest::mousePress(in_dialog, Qt::BackButton);
    EXPECT_EQ(in_dialog->presses, 1);
    EXPECT_EQ(shown_index(), ui::PAGE_MAPS);
}

TEST_F(MainWindowFrame, APressElsewhereTakesTheFocusFromTheSearchField) {
    harness.make_window();
    ASSERT_TRUE(harness.show_window());
    // A widget gets the keyboard focus only in an active window, so the checks on hasFocus() need
    // this step and the wait after it.
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QLineEdit* search = window().title_bar_->search_;
    search->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }));

    // A press on the field itself must not clear its focus; otherwise clicking into the search
    // would end it at once.
    QTest::mousePress(search, Qt::LeftButton);
    EXPECT_TRUE(search->hasFocus());
    QTest::mousePress(page(ui::PAGE_DASHBOARD), Qt::LeftButton);
    EXPECT_FALSE(search->hasFocus());
}

TEST_F(MainWindowFrame, APressOutsideTheNotificationPanelHidesItButTheBellLeavesItToItsToggle) {
    harness.make_window();
    ASSERT_TRUE(harness.show_window());
    auto* panel = new QWidget(&window());
    auto* inside_panel = new PressCounter(panel);
    panel->setGeometry(ui::theme::SIDEBAR_WIDTH, 100, 300, 300);
    // Assigning the member directly gives the press filter a panel to watch. The panel is a child
    // of the window, which deletes it.
    window().notif_panel_ = panel;

    // The press filter leaves a press on the bell alone; its click then toggles the panel shut.
    struct Case {
        const char* where;
        QWidget* target;
        bool stays_pressed;
        bool stays_clicked;
    };
    const Case cases[] = {
        {"inside the panel", inside_panel, true, true},
        {"on the bell", window().sidebar_->bell_btn_, true, false},
        {"on the page", page(ui::PAGE_DASHBOARD), false, false},
    };
    for (const Case& c : cases) {
        // Shown again in each round, because the bell and page cases leave it hidden.
        panel->show();
        QTest::mousePress(c.target, Qt::LeftButton);
        // Press and release are checked separately because the bell acts on the click. If the
        // press already hid the panel, the toggle on release would find it closed and open it
        // again.
        EXPECT_EQ(panel->isVisible(), c.stays_pressed) << c.where;
        QTest::mouseRelease(c.target, Qt::LeftButton);
        EXPECT_EQ(panel->isVisible(), c.stays_clicked) << c.where;
    }
}

TEST_F(MainWindowFrame, APageThatFailsToBuildLeavesThePreviousPageAndIsTriedAgain) {
    // The factory lambda may be copied along with the wiring; a shared counter keeps all copies on
    // the same count.
    auto attempts = std::make_shared<int>(0);
    ui::UiWiring wiring = test::fake_page_wiring(harness.journal);
    // Copied out before the slot is overwritten, so the new factory can pass later calls on to the
    // original one.
    ui::PageFactory maps = wiring.pages[ui::PAGE_MAPS];
    wiring.pages[ui::PAGE_MAPS] = [attempts, maps](const ui::PageContext& context, QWidget* parent) {
        // The increment comes after the comparison: the first call sees 0 and throws, the second
        // sees 1 and builds the page.
        if ((*attempts)++ == 0) throw std::runtime_error("boom");
        return maps(context, parent);
    };
    harness.make_window(std::move(wiring));
    test::LogCapture logs;
    visit(ui::PAGE_WIKI);
    const size_t history = window().nav_back_.size();

    visit(ui::PAGE_MAPS);
    EXPECT_EQ(shown_index(), ui::PAGE_WIKI);
    // visit() asked the sidebar for maps, so its active button has to be set back to wiki when the
    // build fails. The history must not record the failed visit either.
    EXPECT_EQ(window().sidebar_->active_index_, ui::PAGE_WIKI);
    EXPECT_EQ(window().nav_back_.size(), history);
    EXPECT_EQ(window().nav_current_.page, ui::PAGE_WIKI);
    // The failed page is not marked as created, which is why the next visit calls the factory
    // again.
    EXPECT_FALSE(window().page_created_.count(ui::PAGE_MAPS));
    EXPECT_TRUE(logs.contains("[Vardant.MainWindow] Failed to create page 2: boom"));

    visit(ui::PAGE_MAPS);
    EXPECT_EQ(shown_index(), ui::PAGE_MAPS);
    EXPECT_EQ(window().nav_current_.page, ui::PAGE_MAPS);
    // The count is 1 after two attempts because the first one threw before it reached the original
    // factory.
    EXPECT_EQ(journal_count("maps.create"), 1u);
}

TEST_F(MainWindowFrame, ClosingHidesToTheTrayEachTimeAndStoresTheCentre) {
    harness.make_window();
    ASSERT_TRUE(harness.show_window());
    ASSERT_NE(harness.tray, nullptr);

    window().close();
    EXPECT_FALSE(window().isVisible());
    // The window still has its opening geometry of 1100x700 at 410,190, whose centre in whole
    // pixels is 959,539.
    EXPECT_EQ(harness.shell->config().main_window_screen_center(), (std::array<int64_t, 2>{959, 539}));
    ASSERT_EQ(harness.tray->messages().size(), 1u);
    const test::TrayMessage& message = harness.tray->messages()[0];
    EXPECT_EQ(message.title, "Vardant");
    EXPECT_EQ(message.text, "Running in background. Right-click tray icon to quit.");
    EXPECT_EQ(message.icon, QSystemTrayIcon::Information);
    EXPECT_EQ(message.duration_ms, 2000);

    // Closing only hides the window, so the same object can be shown again. The second close sends
    // the tray message again; it is not limited to the first time.
    window().show();
    window().close();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(harness.tray->messages().size(), 2u);
    // The first show's set-up ran once.
    EXPECT_EQ(harness.desktop.calls(), std::vector<std::string>{"extend_frame_shadow"});
}

}  // namespace
}  // namespace vardant
