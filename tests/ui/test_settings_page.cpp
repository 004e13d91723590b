// The settings page against the in-process fake service: the account group's
// sign-in and sign-out, the values it shows and saves, and its buttons.
#include "client/auth/callback_listener.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/dialogs/tos_dialog.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/settings_page.h"
#include "tests/auth/oauth_test_support.h"
#include "tests/auth/simulated_browser.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/ingestion/feed_test_support.h"
#include "tests/support/fake_config_file_ops.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/ui/shell_services.h"
#include "tests/support/ui/user_wheel.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace vardant {
namespace {

// Each test builds a page with open() on a fixture that joins shell services to a local fake
// server, a simulated browser and scripted dialogs. It then finds widgets by visible text or
// object name and checks what comes out: widget state, the config file on disk, requests to the
// server or events on the bus. Sign-in runs on a thread named "settings-login", so results are
// awaited with QTest::qWaitFor, which keeps the event loop turning. Whatever the page should start
// with, such as stored config values or failing file operations, has to be set before open().
class SettingsPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    // The service is started before its base addresses go into the options, and the options are
    // complete before the shell is built from them. The redirect port is set on the shell's
    // config, where the failed sign-in test reads it back to occupy it.
    SettingsPageTest() {
        fake.start();
        oauth_routes = fake::add_oauth_routes(fake);
        test::ShellServicesOptions options;
        options.folder = home.path();
        options.site_base = fake.site_base();
        options.api_base = fake.public_base();
        options.browser = &browser;
        shell = std::make_unique<test::ShellServices>(options);
        shell->config().set_oauth_redirect_port(test::free_port());
    }
    // Order matters here. The page goes first because it was built on the shell's services; the
    // shell and the fake service stay up until the sign-in thread has ended, since it may still be
    // talking to them. A thread that outlives the 20 seconds is reported as a failure.
    ~SettingsPageTest() override {
        page.reset();
        EXPECT_TRUE(QTest::qWaitFor([] { return !thread_running("settings-login"); }, 20000));
        shell.reset();
        fake.stop();
    }

    // Compares the exact name against the threads alive now. It is static so that waiting lambdas
    // can call it without capturing anything.
    static bool thread_running(const std::string& name) {
        for (const auto& thread : active_threads()) {
            if (thread.name == name) return true;
        }
        return false;
    }

    // A second call replaces the page: the new one is built first, then the old one is destroyed,
    // so widget pointers taken earlier dangle afterwards. Without a callback the page offers no
    // changelog button. The raw ops pointer is read here, so setting ops later has no effect on an
    // open page.
    void open(std::function<void()> on_show_changelog = {}) {
        page = std::make_unique<ui::SettingsPage>(
            ui::SettingsPageArgs{shell->services(), shell->config_path(), shell->app_signals(),
                                 std::move(on_show_changelog), dialogs, links, ops.get()});
    }

    // Returns the first widget of type W, at any depth, whose text is exactly equal, or nullptr.
    // Because the text is the key, a button that changes its caption can no longer be found under
    // the old one, though a pointer already held stays good.
    template <class W = QPushButton>
    W* find(const QString& text) const {
        for (W* widget : page->findChildren<W*>()) {
            if (widget->text() == text) return widget;
        }
        return nullptr;
    }
    // Matches the idle caption only. While a sign-in runs the caption to look for is "Logging
    // in...", so call this before or after one.
    QPushButton* login() const { return find(QStringLiteral("Login with Vardant")); }
    QPushButton* logout() const { return find(QStringLiteral("Logout")); }
    // Depends on the page's layout: the account group must be the first group box found, with the
    // status as its first label and the error line as its last. A label added at either end would
    // shift these helpers to the wrong widget.
    QLabel* status() const { return page->findChild<QGroupBox*>()->findChildren<QLabel*>().first(); }
    // The account group's error line.
    QLabel* login_error() const { return page->findChild<QGroupBox*>()->findChildren<QLabel*>().last(); }
    // The field of a settings key.
    QLineEdit* field(const char* key) const { return page->findChild<QLineEdit*>(QLatin1String(key)); }
    // Reads the disk afresh on each call, so it shows what a save really wrote and not the config
    // in memory. A missing or broken file makes the parse throw, which fails the test.
    Json saved_file() const { return Json::parse(test::read_file(shell->config_path())); }

    // Declared first and so destroyed last: the shell's folder lies in it.
    test::ScopedHome home;
    fake::FakeService fake;
    std::shared_ptr<fake::OAuthRoutes> oauth_routes;
    test::SimulatedBrowser browser;
    test::ScriptedDialogPort dialogs;
    platform::RecordingUrlOpener links;
    // Null unless a test fills it before open(). The page gets only a raw pointer, so this stays
    // declared ahead of the page and outlives it.
    std::unique_ptr<test::FakeConfigFileOps> ops;
    std::unique_ptr<test::ShellServices> shell;
    std::unique_ptr<ui::SettingsPage> page;
};

TEST_F(SettingsPageTest, SignInAndOutFollowTheAuthState) {
    open();
    EXPECT_EQ(status()->text(), "Not logged in");
    EXPECT_TRUE(login()->isEnabled());
    EXPECT_FALSE(logout()->isEnabled());

    login()->click();
    // click() runs the handler before returning, so the busy caption must already be there without
    // any waiting.
    EXPECT_EQ(find(QStringLiteral("Logging in..."))->isEnabled(), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status()->text() == "Logged in as: tester"; }, 20000));
    EXPECT_FALSE(login()->isEnabled());
    EXPECT_TRUE(logout()->isEnabled());

    logout()->click();
    // Checked with no wait: the revoke request must have reached the service by the time click()
    // returns. The label is allowed to follow later through the event loop.
    EXPECT_EQ(fake.requests_to("POST", "/api/oauth/revoke").size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status()->text() == "Not logged in"; }));
    EXPECT_TRUE(login()->isEnabled());
    EXPECT_FALSE(logout()->isEnabled());
}

// A QLabel left on its automatic format would render the tags in a name as rich text, so both the
// format and the literal text are checked.
TEST_F(SettingsPageTest, AccountNameIsPlainTextAndAMissingNameReadsUser) {
    open();
    AuthState state;
    state.authenticated = true;
    state.username = "<b>x</b>";
    page->on_auth_state_changed(state);
    EXPECT_EQ(status()->textFormat(), Qt::PlainText);
    EXPECT_EQ(status()->text(), "Logged in as: <b>x</b>");
    // The state stays authenticated with no name in it, which must read "User" and not an empty
    // name or "Not logged in".
    state.username.reset();
    page->on_auth_state_changed(state);
    EXPECT_EQ(status()->text(), "Logged in as: User");
}

// Covers three separate points of failure: the service refuses, the redirect port is occupied, or
// the browser does not open. The passes share one shell and browser, so each must set its own
// conditions and finish its thread.
TEST_F(SettingsPageTest, AFailedSignInGivesTheButtonBackWithTheReason) {
    struct Case {
        const char* what;
        bool take_port;
        bool browser_opens;
        // Left empty when the wording is not fixed; the check then asks only for some text.
        QString reason;
    };
    const Case cases[] = {
        {"denied", false, true,
         QStringLiteral("Login failed — check logs for details\nLogin failed: access_denied")},
        {"port taken", true, true, {}},  // the error's own text
        // At once: the wait for the browser's redirect never starts.
        {"no browser", false, false,
         QStringLiteral("Login failed — check logs for details\nNo browser could be opened")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::BrowserOptions browser_options;
        browser_options.opens = c.browser_opens;
        browser.set_options(browser_options);
        open();
        // The "no browser" case also gets deny here, yet expects the browser's message, which
        // shows that the attempt ended before the service was asked.
        oauth_routes->set_authorize_mode(c.take_port ? fake::AuthorizeMode::approve
                                                     : fake::AuthorizeMode::deny);
        // Holds the configured port from before the click until the end of this pass. Its release
        // there leaves the port free for the next case.
        std::unique_ptr<auth::CallbackListener> taken;
        if (c.take_port) {
            taken = std::make_unique<auth::CallbackListener>(
                static_cast<int>(shell->config().oauth_redirect_port()), "other");
        }
        find(QStringLiteral("Login with Vardant"))->click();
        // isHidden() is used because the page is never shown here: isVisible() would be false for
        // every child, whereas isHidden() tells whether the line itself was hidden.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !login_error()->isHidden(); }, 20000));
        EXPECT_TRUE(login()->isEnabled());
        EXPECT_EQ(login_error()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(login_error()->styleSheet().contains("#ff6b6b"));
        if (!c.reason.isEmpty())
            EXPECT_EQ(login_error()->text(), c.reason);
        else
            EXPECT_FALSE(login_error()->text().isEmpty());
        EXPECT_EQ(status()->text(), "Not logged in");
        // The next auth state hides the line again.
        page->on_auth_state_changed(AuthState{});
        EXPECT_TRUE(login_error()->isHidden());
        // Lets this attempt's thread end before the next pass changes the browser options and
        // replaces the page.
        EXPECT_TRUE(QTest::qWaitFor([] { return !thread_running("settings-login"); }, 20000));
    }
}

TEST_F(SettingsPageTest, OpacityShowsTheStoredPercentageAndSavesWhatItShows) {
    struct Case {
        double stored;
        int shown;
    };
    // These values catch truncation: in doubles 0.29 * 100 is just under 29, and 0.57 and 0.58
    // fall just short of 57 and 58 too. Cutting off the fraction would show 28, 56 and 57.
    for (const Case c : {Case{0.85, 85}, Case{0.29, 29}, Case{0.57, 57}, Case{0.58, 58}}) {
        shell->config().set_overlay_opacity(c.stored);
        open();
        auto* slider = page->findChild<QSlider*>();
        EXPECT_EQ(slider->value(), c.shown) << c.stored;
        EXPECT_NE(find<QLabel>(QStringLiteral("%1%").arg(c.shown)), nullptr) << c.stored;
        // Saving without an edit must not make the value drift: 0.29 is shown as 29 and goes back
        // to the file as 29 / 100.
        page->save();
        EXPECT_DOUBLE_EQ(saved_file().at("overlay_opacity").get<double>(), c.shown / 100.0);
    }
    page->findChild<QSlider*>()->setValue(40);
    EXPECT_NE(find<QLabel>(QStringLiteral("40%")), nullptr);
    page->save();
    EXPECT_DOUBLE_EQ(saved_file().at("overlay_opacity").get<double>(), 0.4);
}

TEST_F(SettingsPageTest, TheWheelOverTheOpacityAndThePollIntervalScrollsThePage) {
    open();
    // The small height makes the content overflow, and the window has to be exposed so that the
    // layout has run and the scroll bar has a range. Otherwise nothing could scroll.
    page->resize(900, 400);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto* bar = page->findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the page must scroll at this height";
    auto* opacity = page->findChild<QSlider*>();
    auto* interval = page->findChild<QSpinBox*>();
    const int opacity_before = opacity->value();
    const int interval_before = interval->value();
    test::user_wheel(*opacity, -1);
    test::user_wheel(*interval, -1);
    EXPECT_EQ(opacity->value(), opacity_before);
    EXPECT_EQ(interval->value(), interval_before);
    // The unchanged values alone would also hold if the wheel events were swallowed; the moved bar
    // shows that they reached the scroll area.
    EXPECT_GT(bar->value(), 0);
}

TEST_F(SettingsPageTest, SaveWritesTheEditsPublishesOnceAndLeavesTheDatabasePath) {
    shell->config().set_database_path("data/mine.db");
    open();
    // Recording starts before the edits, so the count of one at the end also shows that browsing
    // and unticking publish nothing by themselves.
    test::EventRecorder<AppConfig*> changes(shell->bus(), config_changed_event);

    // Answers are used up in order, one for each Browse click: first a chosen path, then nullopt
    // for a cancelled dialog.
    dialogs.queue(std::filesystem::path("/games/chat.log"));
    dialogs.queue(std::nullopt);
    auto browse = page->findChildren<QPushButton*>(QString(), Qt::FindChildrenRecursively);
    // Both buttons carry the same caption, so find() would only reach the first. Their order in
    // the widget tree tells them apart: 0 is the chat log, 1 the JS utils folder.
    QList<QPushButton*> browse_buttons;
    for (auto* b : browse) {
        if (b->text() == "Browse") browse_buttons << b;
    }
    ASSERT_EQ(browse_buttons.size(), 2);
    browse_buttons[0]->click();
    QLineEdit* chat_log = field("chat_log_path");
    ASSERT_NE(chat_log, nullptr);
    EXPECT_EQ(chat_log->text(), "/games/chat.log");
    browse_buttons[0]->click();  // cancelled
    EXPECT_EQ(chat_log->text(), "/games/chat.log");
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0],
              (test::DialogCall{"open_file", "Select chat.log", "Log files (*.log);;All files (*)"}));

    dialogs.queue(std::filesystem::path("/opt/js"));
    browse_buttons[1]->click();
    EXPECT_EQ(dialogs.calls().back(), (test::DialogCall{"open_folder", "Select JS utils directory", {}}));
    // This box is stored under overlay_enabled, despite its caption.
    find<QCheckBox>(QStringLiteral("Skill scanner"))->setChecked(false);
    QLineEdit* database = field("database_path");
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->isReadOnly());

    find(QStringLiteral("Save Settings"))->click();
    const Json file = saved_file();
    EXPECT_EQ(file.at("chat_log_path"), "/games/chat.log");
    EXPECT_EQ(file.at("js_utils_path"), "/opt/js");
    EXPECT_EQ(file.at("overlay_enabled"), false);
    EXPECT_EQ(file.at("database_path"), "data/mine.db");
    ASSERT_EQ(changes.count(), 1u);
    // The payload is the address of the shell's own config, so subscribers see the live object and
    // not a copy.
    EXPECT_EQ(changes.payloads().front(), &shell->config());
}

TEST_F(SettingsPageTest, AFailedSaveStillPublishes) {
    // Must come before open(), which passes the pointer on. The file write then fails, but the
    // config in memory must still take the new 0.5 and subscribers must still hear of it.
    ops = std::make_unique<test::FakeConfigFileOps>(test::FakeConfigFileOps::Failure::write);
    open();
    test::EventRecorder<AppConfig*> changes(shell->bus(), config_changed_event);
    page->findChild<QSlider*>()->setValue(50);
    page->save();
    EXPECT_EQ(changes.count(), 1u);
    EXPECT_DOUBLE_EQ(shell->config().overlay_opacity(), 0.5);
}

TEST_F(SettingsPageTest, AdvancedToggleAndOptionalChangelog) {
    open();
    auto* toggle = find(QStringLiteral("Show Advanced Settings"));
    // The read-only database field serves as the way to the advanced panel, which is its direct
    // parent.
    auto* advanced = field("database_path")->parentWidget();
    EXPECT_TRUE(advanced->isHidden());
    toggle->click();
    EXPECT_FALSE(advanced->isHidden());
    EXPECT_EQ(toggle->text(), "Hide Advanced Settings");
    toggle->click();
    EXPECT_TRUE(advanced->isHidden());
    EXPECT_EQ(toggle->text(), "Show Advanced Settings");
    EXPECT_EQ(find(QStringLiteral("View Changelog")), nullptr);

    int shown = 0;
    // This destroys the first page, so toggle and advanced must not be used from here on.
    open([&] { ++shown; });
    find(QStringLiteral("View Changelog"))->click();
    EXPECT_EQ(shown, 1);
}

TEST_F(SettingsPageTest, ReparseWaitsForOneCatchUp) {
    open();
    std::atomic<int> requested = 0;
    Subscription subscription(shell->bus(), chat::reparse_requested_event, [&] { ++requested; });
    auto* button = find(QStringLiteral("Re-parse Chat Log"));
    button->click();
    EXPECT_EQ(button->text(), "Re-parsing...");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(requested, 1);

    // The event comes from another thread while join() blocks this one, so publishing must not
    // wait for the UI thread. The button changes only once qWaitFor runs the event loop.
    start_thread("catch-up", [&] { shell->bus().publish(chat::catchup_complete_event); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }));
    EXPECT_EQ(button->text(), "Re-parse Chat Log");

    // The handler went with the first catch-up.
    button->setEnabled(false);
    shell->bus().publish(chat::catchup_complete_event);
    // Gives a queued handler its chance to run; without this, the button would still be disabled
    // even if a handler were left over.
    QCoreApplication::processEvents();
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(SettingsPageTest, DonationLinkAndShortcutRows) {
    open();
    auto* donate = find(QStringLiteral("Support on Ko-fi"));
    donate->click();
    ASSERT_EQ(links.opened().size(), 1u);
    EXPECT_TRUE(links.opened()[0].rfind("https://", 0) == 0);
    // The tooltip must name the same address the click opened, passed through plain_tooltip.
    EXPECT_EQ(donate->toolTip(), ui::plain_tooltip(QString::fromStdString(links.opened()[0])));

    const std::pair<const char*, const char*> rows[] = {
        {"Search:", "Ctrl+F"}, {"Map:", "Ctrl+M"}, {"Exchange:", "Ctrl+E"}, {"Notifications:", "Ctrl+N"}};
    for (const auto& [name, keys] : rows) {
        EXPECT_NE(find<QLabel>(QString::fromLatin1(name)), nullptr) << name;
        QLabel* combination = find<QLabel>(QString::fromLatin1(keys));
        ASSERT_NE(combination, nullptr) << keys;
        EXPECT_FALSE(combination->toolTip().isEmpty());
    }
    EXPECT_EQ(find<QLabel>(QStringLiteral("Ctrl+N"))->toolTip(), "Open the notifications overlay");
}

TEST_F(SettingsPageTest, ScanRegionsButtonOpensTheDialogModallyOverThePage) {
    open();
    QString title;
    QWidget* parent = nullptr;
    // The click below does not return while the modal dialog is open, so the checks are queued
    // beforehand and run inside the dialog's own event loop. Closing the dialog there is what lets
    // click() return.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        QWidget* dialog = QApplication::activeModalWidget();
        // With no dialog, title and parent keep their initial values and the checks after the
        // click fail.
        if (!dialog) return;
        title = dialog->windowTitle();
        parent = dialog->parentWidget();
        dialog->close();
    });
    find(QStringLiteral("Configure Scan ROIs"))->click();
    EXPECT_EQ(title, "Scan ROI Configuration");
    EXPECT_EQ(parent, page.get());
}

TEST_F(SettingsPageTest, LegalButtonOpensTheTermsReadOnlyAndModallyOverThePage) {
    open();
    bool read_only = false;
    QWidget* parent = nullptr;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = qobject_cast<ui::TosDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        read_only = dialog->read_only();
        parent = dialog->parentWidget();
        dialog->close();
    });
    // find() compares the raw caption, so the doubled ampersand that Qt draws as one has to be
    // written out.
    find(QStringLiteral("View Terms of Use && Privacy Policy"))->click();
    EXPECT_TRUE(read_only);
    EXPECT_EQ(parent, page.get());
}

// A single "&" in a button's text would be drawn as an underline under the
// next letter instead of itself.
TEST_F(SettingsPageTest, ButtonTextsShowEveryAmpersand) {
    open();
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        // mnemonic() is empty for a doubled "&&" but gives a shortcut for a single one, as "&Save"
        // gives Alt+S. Checkboxes are covered too, being QAbstractButtons.
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty());
    }
}

}  // namespace
}  // namespace vardant
