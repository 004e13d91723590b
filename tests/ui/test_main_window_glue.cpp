// The tray and the glue: search results and wiki requests turned into wiki
// navigation or a site page, the tray's clicks, messages and Quit, the
// shutdown clean-up, the permission prompt, and coming to the front on a screen.
#include "client/api/api_events.h"
#include "client/auth/callback_listener.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/outside_text.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/tray_port.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/auth/simulated_browser.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/support/log_capture.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/ui/window_harness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vardant {
namespace {

using ui::MainWindow;

// Drives a real main window inside a test harness whose tray, browser, desktop and page calls are
// recorded instead of reaching the outside world. Tests call the window's slots, emit app signals
// or click the fake tray, then compare those recorders with the window's own navigation fields.
// The first fixture works against a fixed site address. The permission fixture needs real requests
// and a background sign-in, so it runs a fake service and a simulated browser and waits for both
// to finish before tearing anything down.
Json record(const char* name, const char* type) { return Json{{"Name", name}, {"Type", type}}; }

class MainWindowGlue : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    MainWindowGlue() {
        // The expected addresses below all start with this host. make_window() builds the window
        // without showing it, so a test that depends on a visible window calls show_window()
        // itself.
        harness.shell->config().set_vardant_base_url("https://site.test");
        harness.make_window();
    }

    MainWindow& window() { return *harness.window; }
    std::vector<std::string> opened() const { return harness.browser.opened(); }
    // Matches whole entries, arguments included: a navigation to another path adds nothing to the
    // count.
    size_t journal_count(const std::string& entry) const {
        const auto entries = harness.journal->entries();
        return static_cast<size_t>(std::count(entries.begin(), entries.end(), entry));
    }

    test::WindowHarness harness;
};

TEST_F(MainWindowGlue, UserAndSocietyResultsOpenTheirEncodedSitePage) {
    struct Case {
        const char* name;
        const char* type;
        const char* expected;
    };
    // A name must stay one path segment. An unescaped slash in "a/b" would split it in two, and a
    // bare ".." would be read as a step up to the parent folder, so even its dots are escaped.
    // Letters outside ASCII are escaped byte by byte from their UTF-8 form.
    const Case cases[] = {
        {"John Doe", "User", "https://site.test/users/John%20Doe"},
        {"a/b", "User", "https://site.test/users/a%2Fb"},
        {"J\xc3\xb6rg", "User", "https://site.test/users/J%C3%B6rg"},
        {"..", "User", "https://site.test/users/%2E%2E"},
        {"Iron Fist", "Society", "https://site.test/societies/Iron%20Fist"},
    };
    for (const Case& c : cases) {
        // The recorder keeps addresses from earlier cases, so each case checks for exactly one
        // more and then reads the last.
        const size_t before = opened().size();
        window().open_search_result(record(c.name, c.type));
        ASSERT_EQ(opened().size(), before + 1) << c.name;
        EXPECT_EQ(opened().back(), c.expected);
    }
    // Only web addresses reach the browser.
    harness.shell->config().set_vardant_base_url("javascript:x");
    // The new base address takes effect on the next call without rebuilding the window. The total
    // still equals the number of cases, so this result opened nothing.
    window().open_search_result(record("John Doe", "User"));
    EXPECT_EQ(opened().size(), std::size(cases));
}

TEST_F(MainWindowGlue, ShopsAndNamelessResultsOnlyBringTheWindowForward) {
    // Three results that lead nowhere: a type without a page to open, an empty name, and a record
    // with no Name key at all. The last one must be handled without failing.
    for (const Json& result : {record("Trade Post", "Shop"), record("", "Weapon"), Json{{"Type", "User"}}}) {
        // Hidden again on each turn, so that being visible afterwards is the work of this one
        // call.
        window().hide();
        window().open_search_result(result);
        EXPECT_TRUE(window().isVisible()) << result.dump();
    }
    EXPECT_TRUE(opened().empty());
    // Pages are built on first use. The wiki was not even created here, and no back step was
    // stored.
    EXPECT_FALSE(window().page_created_.count(ui::PAGE_WIKI));
    EXPECT_TRUE(window().nav_back_.empty());
}

TEST_F(MainWindowGlue, AWikiResultSwitchesQuietlyAndTheWikiRecordsOneEntry) {
    // The switch must move the sidebar without its page_changed signal. The wiki's own navigation
    // supplies the history entry, so one result costs the user one step back, not two.
    QSignalSpy page_changes(window().sidebar_, &ui::IconSidebar::page_changed);
    window().open_search_result(record("X", "Weapon"));

    EXPECT_EQ(page_changes.count(), 0);
    EXPECT_EQ(window().sidebar_->active_index_, ui::PAGE_WIKI);
    EXPECT_EQ(window().pages_->currentIndex(), ui::PAGE_WIKI);
    EXPECT_EQ(journal_count("wiki.navigate_to(Weapons/X)"), 1u);
    // The back list holds the place that was left, while nav_current_ holds the place now shown.
    // Its sub-state is the wiki path as a string list, with the type "Weapon" turned into the
    // folder "Weapons".
    ASSERT_EQ(window().nav_back_.size(), 1u);
    EXPECT_EQ(window().nav_current_.page, ui::PAGE_WIKI);
    EXPECT_EQ(window().nav_current_.sub_state, QVariant(QStringList{"Weapons", "X"}));

    // The journal shows the query and the number of results. The history keeps just "Search" for
    // this view, and the entry for X moves to the back list, which grows from 1 to 2.
    window().on_search_submitted("lo", Json::array({record("Long Blade", "Weapon")}));
    EXPECT_EQ(journal_count("wiki.show_search_results(lo, 1)"), 1u);
    EXPECT_EQ(window().nav_current_.sub_state, QVariant(QStringList{"Search"}));
    EXPECT_EQ(window().nav_back_.size(), 2u);
}

TEST_F(MainWindowGlue, AMissingEntryOpensTheSitesCreateForm) {
    // The argument is a path with a leading slash. It is appended to the site's base address, and
    // the create form is asked for through the query string.
    window().on_create_requested("/items/weapons");
    EXPECT_EQ(opened(), std::vector<std::string>{"https://site.test/items/weapons?mode=create"});
}

TEST_F(MainWindowGlue, TheInventoryOpensTheWikiAtTheTypesPathWithoutRaisingTheWindow) {
    struct Case {
        const char* type;
        const char* name;
        const char* expected;  // null: nothing happens
    };
    // One type can map to a path of several levels, and the name is added as a last level when it
    // is not empty. An unknown type must not touch the wiki, not even to show its start page.
    const Case cases[] = {
        {"Consumable", "X", "wiki.navigate_to(Consumables/Stimulants/X)"},
        {"Consumable", "", "wiki.navigate_to(Consumables/Stimulants)"},
        {"Foo", "X", nullptr},
    };
    for (const Case& c : cases) {
        // The journal keeps growing over the cases, so the search starts at this position.
        // Otherwise an entry from an earlier case could satisfy a later one.
        const auto before = harness.journal->entries().size();
        emit harness.shell->app_signals().inventory_open_wiki(1, c.type, c.name);
        const auto entries = harness.journal->entries();
        if (!c.expected) {
            EXPECT_EQ(entries.size(), before) << c.type;
            continue;
        }
        EXPECT_NE(std::find(entries.begin() + static_cast<long>(before), entries.end(), c.expected),
                  entries.end())
            << c.expected;
    }
    // The window was never shown in this test. Unlike a search result, this signal leaves a hidden
    // window hidden.
    EXPECT_FALSE(window().isVisible());
}

TEST_F(MainWindowGlue, TrayClicksToggleTheWindowAndAMessageClickShowsTheDashboard) {
    ASSERT_TRUE(harness.show_window());
    test::FakeTray& tray = *harness.tray;
    EXPECT_EQ(tray.tool_tip(), "Vardant");
    EXPECT_TRUE(tray.shown());

    tray.activate(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window().isVisible());
    tray.activate(QSystemTrayIcon::DoubleClick);
    tray.activate(QSystemTrayIcon::MiddleClick);
    EXPECT_FALSE(window().isVisible());
    tray.activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window().isVisible());

    // Qt still counts a minimized window as visible, so the next click takes the hiding side of
    // the toggle and does not restore the window.
    window().showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().isMinimized(); }));
    tray.activate(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window().isVisible());

    // Moves off the dashboard first, so that landing there can be credited to the message click.
    window().sidebar_->set_active(ui::PAGE_MAPS);
    const size_t history = window().nav_back_.size();
    tray.click_message();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().pages_->currentIndex(), ui::PAGE_DASHBOARD);
    EXPECT_EQ(window().sidebar_->active_index_, ui::PAGE_DASHBOARD);
    // The jump changes the page and the sidebar but stays out of the history: the back list keeps
    // its length, and the current entry still names the maps page.
    EXPECT_EQ(window().nav_back_.size(), history);
    EXPECT_EQ(window().nav_current_.page, ui::PAGE_MAPS);
}

TEST_F(MainWindowGlue, ANewsPostBecomesATrayMessageWithAShortenedSummary) {
    ASSERT_TRUE(harness.show_window());
    // 300 characters are cut to 200, with no ellipsis added.
    const QString summary(300, u'a');
    emit harness.shell->app_signals().new_news_post("Patch notes", summary);
    ASSERT_EQ(harness.tray->messages().size(), 1u);
    const test::TrayMessage& message = harness.tray->messages()[0];
    EXPECT_EQ(message.title, "Patch notes");
    EXPECT_EQ(message.text, QString(200, u'a'));
    EXPECT_EQ(message.icon, QSystemTrayIcon::Information);
    EXPECT_EQ(message.duration_ms, 5000);

    // The limit counts whole characters, not QChars. The repeated character takes two QChars, and
    // the leading "a" shifts the pairs to odd positions, so a cut at 200 QChars would split one in
    // half. The right result is "a" plus 199 of them: 200 characters in 399 QChars.
    emit harness.shell->app_signals().new_news_post(
        "Patch notes", "a" + QString::fromUtf8("\xF0\x9F\x8E\xAF").repeated(250));
    ASSERT_EQ(harness.tray->messages().size(), 2u);
    EXPECT_EQ(harness.tray->messages()[1].text, "a" + QString::fromUtf8("\xF0\x9F\x8E\xAF").repeated(199));
}

TEST_F(MainWindowGlue, QuitStoresTheCentreAndEndsWithoutTheBackgroundNotice) {
    ASSERT_TRUE(harness.show_window());
    QAction* quit = harness.tray->menu_action("Quit");
    ASSERT_NE(quit, nullptr);
    ASSERT_NE(harness.tray->menu_action("Show"), nullptr);

    // exec() blocks, and a quit requested before the loop runs would have no effect. The zero
    // timer triggers the action as soon as the loop is running.
    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(QApplication::exec(), 0);
    // QRect counts its right and bottom edges as inside. A 1100x700 window at 410,190 ends at
    // 1509,889, so its centre is (410 + 1509) / 2 = 959 and (190 + 889) / 2 = 539, rounded down.
    EXPECT_EQ(harness.shell->config().main_window_screen_center(), (std::array<int64_t, 2>{959, 539}));
    EXPECT_TRUE(harness.tray->messages().empty());
    EXPECT_FALSE(window().isVisible());
}

TEST_F(MainWindowGlue, WithoutATrayTheCloseButtonQuitsAsTheTraysQuitDoes) {
    ASSERT_TRUE(harness.show_window());
    // Taken away after the window is up, so the choice between hiding and quitting has to be made
    // when the window closes.
    harness.tray->set_available(false);
    QTimer::singleShot(0, &window(), [this] { window().close(); });
    // Only a deadline: a window hidden with no tray would leave the loop running.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
    // The deadline would make this 3, so 0 shows that closing the window ended the loop.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(harness.tray->messages().empty());
    EXPECT_EQ(harness.shell->config().main_window_screen_center(), (std::array<int64_t, 2>{959, 539}));
}

TEST_F(MainWindowGlue, AQuitFromElsewhereClosesTheWindowSilently) {
    // The first interrupt and the update's apply quit the application
    // directly; Qt then closes every visible window.
    ASSERT_TRUE(harness.show_window());
    // Bypasses the tray's Quit action. The tray is available here, so an ordinary close would be a
    // close to the background, yet no notice may appear.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(harness.tray->messages().empty());
    // Unlike Quit in the tray, this way out does not store the window's centre, and the setting
    // stays unset.
    EXPECT_EQ(harness.shell->config().main_window_screen_center(), std::nullopt);
}

TEST_F(MainWindowGlue, CleanUpCallsTheBuiltPagesInIndexOrder) {
    ui::UiWiring wiring = test::fake_page_wiring(harness.journal);
    // A page without the page operations.
    wiring.pages[ui::PAGE_SETTINGS] = [](const ui::PageContext&, QWidget* parent) {
        return new QWidget(parent);
    };
    // Replaces the window made by the fixture with one that uses the changed page list.
    harness.make_window(std::move(wiring));
    window().sidebar_->set_active(ui::PAGE_SETTINGS);
    window().sidebar_->set_active(ui::PAGE_INVENTORY);

    // The dashboard is in the result although the test never opens it, because it is built along
    // with the window. The settings page is built too, but as a plain widget it has nothing to
    // call and must be passed over. Pages never opened are not built just to be cleaned up.
    window().cleanup();
    EXPECT_EQ(harness.journal->ending_with(".cleanup"),
              (std::vector<std::string>{"dashboard.cleanup", "inventory.cleanup"}));
}

TEST_F(MainWindowGlue, ComingToTheFrontOnAnotherScreenCentresTheWindowThere) {
    ASSERT_TRUE(harness.show_window());
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    // The window is larger than this work area, so centring makes it overhang on all sides: its
    // left edge lands at 1920 - 38 = 1882 and its top at -50. It is neither shrunk nor pushed back
    // inside.
    window().bring_to_front_on_screen(screens[1]);
    // B's work area is 1024x600 at 1920,0; the window keeps 1100x700.
    EXPECT_EQ(window().geometry(), QRect(1920 + (1024 - 1100) / 2, (600 - 700) / 2, 1100, 700));
    EXPECT_TRUE(window().isVisible());
    const auto calls = harness.desktop.calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "force_foreground"), 1);

    // Already there: it stays where it is.
    const QRect before = window().geometry();
    window().bring_to_front_on_screen(screens[1]);
    EXPECT_EQ(window().geometry(), before);
}

TEST(RecordingStopped, TheWatchersReasonFromItsThreadIsShownInAWarning) {
    test::WindowHarness harness;
    test::ScriptedDialogPort dialogs;
    // Set before make_window(), so that the window is built with the scripted dialogs and no real
    // box blocks the test.
    harness.dialogs = &dialogs;
    harness.make_window();
    const std::string reason =
        "Database error at line 2001: table skill_gains has no column named skill_name";
    // The event is published off the GUI thread, but widgets may be used only on it. Joining the
    // watcher therefore does not mean the box has been shown; qWaitFor runs the event loop until
    // it has.
    ThreadHandle watcher = start_thread("watcher-folder", [&] {
        harness.shell->bus().publish(chat::parser_error_event, chat::ParserError{reason});
    });
    watcher.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.boxes().empty(); }));
    ASSERT_EQ(dialogs.boxes().size(), 1u);
    const test::BoxCall& box = dialogs.boxes()[0];
    EXPECT_EQ(box.kind, "warning");
    EXPECT_EQ(box.title, "Chat Recording Stopped");
    EXPECT_TRUE(
        box.text.startsWith("New chat lines are no longer recorded.\n\n" + QString::fromStdString(reason)))
        << box.text.toStdString();
}

TEST(TrayMessageBody, EscapesMarkupOnlyWhereTheSystemReadsBodiesAsMarkup) {
    struct Case {
        const char* text;
        const char* as_markup;
    };
    // Only the ampersand and the angle brackets change; quotes stay. Text that already looks
    // escaped is escaped again, so the reader sees what was sent. The ampersand has to be handled
    // before the brackets, or "<b>" would end up as "&amp;lt;b&amp;gt;".
    const Case cases[] = {
        {"plain news", "plain news"},
        {"<img src=\"file:///etc/passwd\">", "&lt;img src=\"file:///etc/passwd\"&gt;"},
        {"Fish & Chips <b>", "Fish &amp; Chips &lt;b&gt;"},
        {"&amp; stays literal", "&amp;amp; stays literal"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::tray_message_body(c.text, true), c.as_markup);
        EXPECT_EQ(ui::tray_message_body(c.text, false), c.text);
    }
    EXPECT_EQ(ui::tray_message_body("<b>", true), ui::tray_message_body("<b>"));  // Linux reads markup
}

// The permission prompt, against the fake service with its sign-in routes.
class PermissionPrompt : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    PermissionPrompt() {
        // Started first, because the options below take their addresses from the running service.
        fake.start();
        oauth_routes = fake::add_oauth_routes(fake);
        // The service must know the token that the shell starts with, so that the test begins
        // signed in.
        fake.add_token("seeded-token");
        test::ShellServicesOptions options;
        options.folder = home.path();
        options.site_base = fake.site_base();
        options.api_base = fake.public_base();
        options.browser = &browser;
        options.signed_in_token = "seeded-token";
        harness = std::make_unique<test::WindowHarness>(options);
        // The sign-in listens on this port, so a free one is picked for each test to keep it from
        // colliding with another listener.
        harness->shell->config().set_oauth_redirect_port(test::free_port());
        harness->make_window();
    }
    ~PermissionPrompt() override {
        // A sign-in may still be under way. The browser and the sign-in thread finish first, then
        // the window and its shell go, and the service they send requests to stops last.
        browser.wait_done();
        EXPECT_TRUE(wait_for_relogin_end());
        harness.reset();
        fake.stop();
    }

    // Looks the thread up by name in the list of running threads. It also succeeds at once when no
    // sign-in was started, as after Cancel.
    static bool wait_for_relogin_end() {
        return QTest::qWaitFor(
            [] {
                const auto threads = active_threads();
                return std::none_of(threads.begin(), threads.end(),
                                    [](const ThreadInfo& t) { return t.name == "auth-relogin"; });
            },
            20000);
    }

    // Publishes the refusal and answers the prompt with `button`; returns the
    // prompt's title and text.
    std::pair<QString, QString> answer_prompt(QMessageBox::StandardButton button) {
        std::pair<QString, QString> seen;
        // Queued before the event is published, because an open modal box could keep this function
        // from continuing. The timer may also fire before the box is up, so the callback waits for
        // a modal widget.
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Read before the click, since the box may be gone once it is answered.
            seen = {box->windowTitle(), box->text()};
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Ok));
            box->button(button)->click();
        });
        harness->shell->bus().publish(api::api_scope_error_event, api::ApiScopeErrorEvent{"get_profile"});
        // The callback writes to a local variable by reference, so this function must not return
        // before it has run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !seen.first.isEmpty(); }));
        return seen;
    }

    test::ScopedHome home;
    fake::FakeService fake;
    std::shared_ptr<fake::OAuthRoutes> oauth_routes;
    test::SimulatedBrowser browser;
    test::LogCapture logs;
    // Declared last, so that it would be destroyed before the service and the browser it uses.
    std::unique_ptr<test::WindowHarness> harness;
};

TEST_F(PermissionPrompt, OkSignsOutAndStartsANewBrowserSignIn) {
    const auto [title, text] = answer_prompt(QMessageBox::Ok);
    EXPECT_EQ(title, "Permissions Update Required");
    EXPECT_EQ(text,
              "The app has been updated with new features that require additional permissions.\n\n"
              "Please log in again to grant the new permissions.");
    EXPECT_EQ(fake.requests_to("POST", "/api/oauth/revoke").size(), 1u);

    ui::IconSidebar& sidebar = *harness->window->sidebar_;
    // The sign-in finishes in the background, and the name in the avatar's tooltip is the sign
    // that it has. Hence the long limit, while the revoke above is expected straight away.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sidebar.avatar_label_->toolTip() == ui::plain_tooltip("tester"); }, 20000));
    EXPECT_TRUE(browser.wait_done());
    // Still answering: a page switch goes through.
    sidebar.set_active(ui::PAGE_MAPS);
    EXPECT_EQ(harness->window->pages_->currentIndex(), ui::PAGE_MAPS);
}

TEST_F(PermissionPrompt, CancelSendsNothing) {
    answer_prompt(QMessageBox::Cancel);
    // Gives queued work a chance to run before the checks that nothing was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.requests_to("POST", "/api/oauth/revoke").empty());
    EXPECT_TRUE(browser.opened().empty());
}

TEST_F(PermissionPrompt, ASignInThatCannotListenIsLoggedNotCrashed) {
    // Another sign-in holds the redirect port.
    auth::CallbackListener taken(static_cast<int>(harness->shell->config().oauth_redirect_port()), "other");
    answer_prompt(QMessageBox::Ok);
    // The failure happens on the sign-in thread, so the log is where it can be seen. That thread
    // must then end by itself, without having opened a browser page that nobody would answer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logs.find_containing("[Vardant.MainWindow] Re-login failed: ").has_value(); }, 20000));
    EXPECT_TRUE(wait_for_relogin_end());
    EXPECT_TRUE(browser.opened().empty());
}

}  // namespace
}  // namespace vardant
