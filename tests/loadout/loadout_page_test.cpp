/*
 * Runs the loadout page in-process against a fake account service, with scripted answers in place
 * of dialogs and a temporary folder for its cache and settings. A test sets tokens, flags or an
 * evaluator factory, opens the page, acts on its widgets and then waits on the event loop for the
 * workers' answers. Results are checked in the editor, in the cache file, in the requests the
 * service recorded and in the dialogs asked. Evaluations run on a thread of the page's own, so
 * what they share with a test is atomic or locked. A second fixture keeps questions open past the
 * autosave delay.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "client/api/access_token_source.h"
#include "client/api/data_client.h"
#include "client/api/http_client.h"
#include "client/api/http_types.h"
#include "client/api/vardant_client.h"
#include "client/core/auth_state.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_events.h"
#include "client/ui/app_signals.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/import_dialog.h"
#include "client/ui/pages/loadout/loadout_page.h"
#include "client/ui/pages/loadout/share_dialog.h"
#include "client/ui/pages/loadout/stats_panel.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/site_routes.h"
#include "tests/loadout/loadout_test_support.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::ui {
namespace {

// Counts evaluations (on the page's evaluation thread) and answers fixed figures.
class SpyEvaluator : public loadout::LoadoutEvaluator {
public:
    explicit SpyEvaluator(std::atomic<int>& calls) : calls_(calls) {}
    // Both arguments are ignored; the fixed dps lets a test recognise this evaluator's answer when
    // it comes back in a published event.
    loadout::LoadoutStats evaluate(const Json&, const loadout::LoadoutEntities&) override {
        ++calls_;
        loadout::LoadoutStats stats;
        stats.dps = 18.5333;
        return stats;
    }

private:
    // Refers to the fixture's counter, so evaluators made one after another by the factory add to
    // the same total.
    std::atomic<int>& calls_;
};

// Holds the service, the client objects and the page for one test. Nothing is opened by the
// constructor: a test first arranges its token, configuration or factory and then calls
// open_page(), because the page may act on them as soon as it exists.
class LoadoutPageTest : public ::testing::Test {
protected:
    LoadoutPageTest() {
        log::init(true);
        // The service is started before its addresses are read into the configuration, and the
        // client is built from the configuration once both addresses are in it.
        fake.start();
        fake.add_token(test::kTestToken);
        config.set_api_base_url(fake.public_base());
        config.set_vardant_base_url(fake.site_base());
        client = std::make_shared<api::VardantClient>(config, *tokens);
        api::DataClientOptions options;
        options.cache_dir = dir.path() / "data";
        data = std::make_shared<api::DataClient>(config, options);
    }
    ~LoadoutPageTest() override {
        // The page goes while the service still runs. Left to member destruction, it would end
        // after this body and so after fake.stop().
        page.reset();
        fake.stop();
    }

    // Creates and shows the page with short or very long timers and returns once its widgets are
    // populated. The account's list may still be on its way then, so signed-in tests wait for the
    // list's count as well.
    void open_page() {
        LoadoutPageSeams seams;
        seams.timing.recalc = std::chrono::milliseconds(30);
        seams.timing.autosave = autosave;
        // This is one hour, so within a test polls come from explicit poll_loadouts() calls and
        // not from the timer.
        seams.timing.poll = std::chrono::milliseconds(3'600'000);
        seams.cache_dir = dir.path() / "cache";
        // Picks the evaluator in a fixed order: failure first, then a test's own factory, then the
        // real calculator, else the spy. The flags are read at each call, so a test can flip
        // factory_fails while the page is open and see the next attempt go the other way.
        seams.evaluator_factory =
            [this](std::optional<std::filesystem::path> path) -> std::unique_ptr<loadout::LoadoutEvaluator> {
            if (factory_fails) throw std::runtime_error("no engine");
            if (custom_factory) return custom_factory(std::move(path));
            if (real_calculator) {
                loadout::ScriptEngineOptions options;
                // The real calculator runs its scripts in a helper program, whose path the test
                // run passes in this environment variable.
                options.host_program = test::env_path("VARDANT_JS_HOST");
                return loadout::make_loadout_calculator(std::move(path), options);
            }
            return std::make_unique<SpyEvaluator>(evaluations);
        };
        page = std::make_unique<LoadoutPage>(LoadoutPageArgs{app_signals, dir.path() / "config.json", config,
                                                             client, data, &bus, tokens, dialogs},
                                             std::move(seams));
        page->resize(1100, 700);
        page->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return page->is_populated(); }, 10000));
    }

    void sign_in() {
        // The token is in place before the signal goes out, so a slot that asks for the account's
        // records at once already finds it.
        tokens->set_token(std::string(test::kTestToken));
        AuthState state;
        state.authenticated = true;
        emit app_signals.auth_state_changed(state);
    }

    // Parses the file afresh on each call, so a test sees what is on disk at that moment and not
    // what the page holds in memory. It needs a cache that has been written before.
    Json cache() const { return Json::parse(test::read_file(dir.path() / "cache" / "loadouts.json")); }

    // Another client's change to the account's record `id` (the fake's control
    // routes): new members, or the record removed when `body` is null.
    int change_on_account(const std::string& id, const Json& body) {
        api::HttpClient http;
        api::HttpRequest request;
        request.method = body.is_null() ? api::HttpMethod::del : api::HttpMethod::post;
        request.url = fake.site_base() + "/__fake/loadouts/" + id;
        if (!body.is_null()) request.body = api::HttpBody::json(body);
        const auto result = http.send(request);
        // Without any answer the status is 0, so a check for 200 or 204 also fails on a lost
        // connection.
        return result.has_response() ? result.response().status : 0;
    }

    // Signed in, the account's two records listed.
    void open_signed_in() {
        // The token is set before the page exists, so no sign-in signal is needed for the page to
        // load the account's list.
        tokens->set_token(std::string(test::kTestToken));
        open_page();
        ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 2; }, 10000));
    }

    // Counts the questions since the test began; it is not reset between steps, so tests compare
    // running totals such as 1 and then 2.
    std::size_t asks() const { return dialogs.calls_of(QStringLiteral("ask")).size(); }

    // The account's records, as another client would read them.
    Json account_records() const {
        auto records = client->get_loadouts();
        // A failed request yields a null value, whose size is 0. A wait for two records therefore
        // just tries again.
        return records ? *records : Json();
    }
    std::size_t account_puts(const std::string& id) const {
        // Counts since the last clear_requests(), which tests call to leave the page's opening
        // traffic out.
        return fake.requests_to("PUT", "/api/tools/loadout/" + id).size();
    }
    // Finds a button by its exact visible text, so the tests press what a user presses. A changed
    // caption gives nullptr, and the callers use the result directly.
    QPushButton* toolbar_button(const QString& text) const {
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == text) return button;
        return nullptr;
    }

    test::ScopedHome home{"loadout-page"};
    test::TempDir dir{"loadout-page"};
    fake::FakeService fake{fake::FakeServiceOptions{test::fixture_path("loadout/service"), true}};
    AppConfig config;
    // Starts without a token, which means signed out; tests sign in by setting one.
    std::shared_ptr<test::FixedTokenSource> tokens = std::make_shared<test::FixedTokenSource>(std::nullopt);
    std::shared_ptr<api::VardantClient> client;
    std::shared_ptr<api::DataClient> data;
    AppSignals app_signals;
    test::ScriptedDialogPort dialogs;
    EventBus bus;
    // Raised on the evaluation thread and read from the test's thread, hence atomic.
    std::atomic<int> evaluations = 0;
    // Long by default: saves only when a test asks.
    std::chrono::milliseconds autosave{60'000};
    // Read on the page's evaluation thread.
    std::atomic<bool> factory_fails = false;
    std::atomic<bool> real_calculator = false;
    // Unlike the flags this is no atomic: tests set it before open_page() and clear it, where they
    // do, after the page is gone, so that the evaluation thread does not read it during a change.
    std::function<std::unique_ptr<loadout::LoadoutEvaluator>(std::optional<std::filesystem::path>)>
        custom_factory;
    // Declared last so that it is destroyed before the signals, dialogs, bus and configuration it
    // was given, even without the explicit reset.
    std::unique_ptr<LoadoutPage> page;
};

TEST_F(LoadoutPageTest, SignedOutNewLoadoutIsStoredAfterItsFirstEditOnly) {
    open_page();
    EXPECT_EQ(page->loadout_list()->count(), 0);
    page->on_new();
    EXPECT_EQ(page->loadout_list()->count(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache" / "loadouts.json"))
        << "nothing until the first edit";

    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    EXPECT_TRUE(page->is_dirty());
    page->cleanup();  // within the autosave delay
    const Json cached = cache();
    ASSERT_EQ(cached.size(), 1U);
    EXPECT_EQ(cached[0]["Name"], "Loadout 1");
    EXPECT_EQ(cached[0]["Gear"]["Weapon"]["Name"], "Tarn Knife");
    // The record has no id because no account has stored it, and signed out no creation was sent
    // either.
    EXPECT_TRUE(cached[0]["Id"].is_null());
    EXPECT_TRUE(fake.requests_to("POST", "/api/tools/loadout").empty());
}

TEST_F(LoadoutPageTest, EditsRecalculateOnceAfterTheLastOne) {
    // Another record is active, so no publication evaluates the record as well.
    config.set_active_loadout_id(std::string("elsewhere"));
    open_page();
    page->on_new();
    ASSERT_TRUE(QTest::qWaitFor([this] { return evaluations >= 1; }, 5000));
    const int before = evaluations;
    auto* weapon = page->field(QStringLiteral("Weapon"));
    // The three edits follow each other without a turn of the event loop, so the 30 ms
    // recalculation timer cannot run between them. One more evaluation than before is expected,
    // not three.
    weapon->setText(QStringLiteral("T"));
    weapon->setText(QStringLiteral("Ta"));
    weapon->setText(QStringLiteral("Tarn Knife"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluations > before; }, 5000));
    // A later recalculation would come within the same delay; one more timer
    // of that length has run by the time this wait ends.
    bool later = false;
    QTimer::singleShot(100, [&later] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_EQ(evaluations, before + 1);
}

TEST_F(LoadoutPageTest, ClassAndMarkupRules) {
    open_page();
    page->on_new();
    auto* weapon = page->field(QStringLiteral("Weapon"));
    // Rows follow the weapon's class: this ranged weapon shows the absorber, scope and sights and
    // hides the matrix, while the knife below does the reverse for the matrix and the scope.
    weapon->setText(QStringLiteral("Calder BLP Carbine (L)"));
    for (const char* key : {"Absorber", "Scope", "ScopeSight", "Sight"})
        EXPECT_FALSE(page->row(QString::fromLatin1(key))->isHidden()) << key;
    EXPECT_TRUE(page->row(QStringLiteral("Matrix"))->isHidden());
    EXPECT_FALSE(page->markup_container(QStringLiteral("Weapon"))->isHidden())
        << "a limited weapon has its MU% box";

    // The scope and its sight are filled while their rows are shown, so that the switch to the
    // knife has values to hide. They must still be in the built record afterwards.
    page->field(QStringLiteral("Scope"))->setText(QStringLiteral("Some Scope"));
    page->field(QStringLiteral("ScopeSight"))->setText(QStringLiteral("Some Sight"));
    weapon->setText(QStringLiteral("Tarn Knife"));
    EXPECT_FALSE(page->row(QStringLiteral("Matrix"))->isHidden());
    EXPECT_TRUE(page->row(QStringLiteral("Scope"))->isHidden());
    EXPECT_TRUE(page->markup_container(QStringLiteral("Weapon"))->isHidden());
    // A weapon without a markup box counts at 100, the neutral percentage.
    EXPECT_EQ(page->markup_box(QStringLiteral("Weapon"))->value(), 100);
    const Json built = page->build_loadout_from_ui();
    EXPECT_EQ(built["Gear"]["Weapon"]["Scope"]["Name"], "Some Scope") << "hidden rows stay in the record";

    // The sight belongs to the scope: emptying the scope also empties and disables the sight. Its
    // text changes from code here, which must not open a suggestion list.
    page->field(QStringLiteral("Scope"))->setText(QString());
    EXPECT_FALSE(page->field(QStringLiteral("ScopeSight"))->isEnabled());
    EXPECT_TRUE(page->field(QStringLiteral("ScopeSight"))->text().isEmpty());
    EXPECT_FALSE(page->field(QStringLiteral("ScopeSight"))->suggestion_list()->isVisible());

    // A name outside the catalogue has no class, so the class-specific rows go while the ammo row
    // stays.
    weapon->setText(QStringLiteral("Unknown Gun"));
    EXPECT_FALSE(page->row(QStringLiteral("Ammo"))->isHidden());
    for (const char* key : {"Absorber", "Scope", "Matrix", "Implant"})
        EXPECT_TRUE(page->row(QString::fromLatin1(key))->isHidden()) << key;

    // A record without a Skill member falls back to 200 for each of the three skills instead of
    // keeping what the editor showed before.
    Json no_skill = page->build_loadout_from_ui();
    no_skill.erase("Skill");
    page->apply_loadout_to_ui(no_skill);
    EXPECT_EQ(page->build_loadout_from_ui()["Skill"], (Json{{"Hit", 200}, {"Dmg", 200}, {"Heal", 200}}));
}

TEST_F(LoadoutPageTest, SignInListsTheAccountThenLocalRecordsAndCreatesOnSave) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    // Saved while signed out, the record exists just in the local cache. The sign-in must keep it,
    // listed behind the account's two, which makes three entries with this one at index 2.
    page->auto_save();
    sign_in();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 3; }, 10000));
    // One request shows that the sign-in fetched the list once and not once for each listener or
    // timer.
    EXPECT_EQ(fake.requests_to("GET", "/api/tools/loadout").size(), 1U);
    EXPECT_EQ(page->loadout_list()->itemText(2), QStringLiteral("Loadout 1"));

    // Being listed creates nothing on the account; the edit and save that follow send the POST.
    page->loadout_list()->setCurrentIndex(2);
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
    page->auto_save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page->sync().save_in_flight(); }, 10000));
    const auto posts = fake.requests_to("POST", "/api/tools/loadout");
    ASSERT_EQ(posts.size(), 1U);
    const Json body = Json::parse(posts[0].body);
    EXPECT_EQ(body["name"], "Loadout 1");
    EXPECT_EQ(body["public"], false);
    // A further save writes the cache with the id 1000 that the service gave the created record.
    page->auto_save();
    EXPECT_EQ(cache()[2]["Id"], 1000);
}

TEST_F(LoadoutPageTest, RefreshSavesUnsavedEditsFirst) {
    tokens->set_token(std::string(test::kTestToken));
    open_page();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 2; }, 10000));
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Edited Gun"));
    // Forgets the requests made while opening, so the counts below belong to the refresh.
    fake.clear_requests();
    page->on_refresh();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return fake.requests_to("GET", "/api/tools/loadout").size() == 1; }, 10000));
    // The wait above ended with the list request, so a PUT found here was sent before it. In the
    // other order the account's old version would come back and replace the edit.
    const auto puts = fake.requests_to("PUT", "/api/tools/loadout/1");
    ASSERT_EQ(puts.size(), 1U);
    EXPECT_EQ(Json::parse(puts[0].body)["data"]["Gear"]["Weapon"]["Name"], "Edited Gun");
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return !page->sync().save_in_flight() && page->loadout_list()->count() == 2; }, 10000));
    // Lets calls that are already queued run before the editor is read, so a late merge that
    // replaced the text would be noticed.
    QTest::qWait(0);
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Edited Gun"));
}

TEST_F(LoadoutPageTest, SetActiveStarsWritesTheSettingAndPublishes) {
    tokens->set_token(std::string(test::kTestToken));
    std::vector<loadout::ActiveLoadoutChanged> published;
    bus.subscribe(loadout::active_loadout_changed_event,
                  [&](const loadout::ActiveLoadoutChanged& event) { published.push_back(event); });
    open_page();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 2; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->evaluations() >= 1; }, 5000));
    // Opening the page can publish the active loadout too. The events so far are dropped once an
    // evaluation has run, so that what follows comes from on_set_active().
    published.clear();
    page->on_set_active();
    // The setting holds ids as text, so the account's record 1 is stored as "1", both in memory
    // and in the file.
    EXPECT_EQ(config.active_loadout_id(), std::optional<std::string>("1"));
    const Json saved = Json::parse(test::read_file(dir.path() / "config.json"));
    EXPECT_EQ(saved["active_loadout_id"], "1");
    EXPECT_TRUE(page->loadout_list()->itemText(0).startsWith(QStringLiteral("★ ")));
    // The figures are evaluated first, off the window's thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !published.empty(); }, 5000));
    ASSERT_EQ(published.size(), 1U);
    EXPECT_EQ(published[0].weapon_name, "Calder BLP Carbine (L)");
    ASSERT_TRUE(published[0].stats.has_value());
    EXPECT_DOUBLE_EQ(published[0].stats->dps, 18.5333);
}

TEST_F(LoadoutPageTest, FailingCalculatorIsLoggedAtEachRecalculation) {
    factory_fails = true;
    test::LogCapture logs;
    open_page();
    page->on_new();
    const auto failures = [&] { return logs.count("[Vardant.Loadout] JS bridge init failed: no engine"); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures() >= 1; }, 5000));
    // After a failure the page keeps no calculator and asks the factory again at the next
    // recalculation. That gives a second log entry here, and lets the edit after the flag is
    // cleared evaluate normally without reopening the page.
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures() >= 2; }, 5000));
    factory_fails = false;
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("y"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return evaluations >= 1; }, 5000));
}

TEST_F(LoadoutPageTest, ConflictClosedKeepsTheEditsAndAsksAgain) {
    tokens->set_token(std::string(test::kTestToken));
    open_page();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 2; }, 10000));
    // This edit stays unsaved, as the autosave is a minute away. The account's changed version
    // therefore meets a local change, which is what makes a conflict.
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Local Gun"));
    Json listed = fake.fixture("site/loadouts");
    listed[0]["data"]["Gear"]["Weapon"]["Name"] = "Tarn Knife";
    listed[0]["last_update"] = "2026-12-02T00:00:00Z";
    // Replaces the service's list route by one that answers with another weapon and a newer update
    // time for record 1, as if another client had saved it.
    fake.add_route(
        fake::signed_route("GET", "/api/tools/loadout", "loadouts:read",
                           [listed](const fake::RouteCall&) { return fake::Reply::json(listed); }));
    fake.clear_requests();
    page->poll_loadouts();
    // No answer is queued, so the question counts as closed without a choice.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return dialogs.calls_of(QStringLiteral("ask")).size() == 1; }, 10000));
    const auto ask = dialogs.calls_of(QStringLiteral("ask"))[0];
    EXPECT_EQ(ask.title, QStringLiteral("Loadout Conflict"));
    EXPECT_EQ(ask.text, QStringLiteral(
                            "\"Carbine Hunt\" has been modified on the server.\n\nKeep your local changes or "
                            "use the server version?"));
    EXPECT_EQ(ask.buttons, (QStringList{QStringLiteral("Keep Local"), QStringLiteral("Use Server")}));
    QTest::qWait(0);
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Local Gun"));
    EXPECT_TRUE(fake.requests_to("PUT", "/api/tools/loadout/1").empty()) << "the merge sends nothing";

    // Answers are indexes into the question's buttons: here 0 is "Keep Local" and 1 is "Use
    // Server".
    dialogs.queue_ask(1);  // Use Server
    page->poll_loadouts();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return dialogs.calls_of(QStringLiteral("ask")).size() == 2; }, 10000))
        << "a closed box chose nothing: the next poll asks again";
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return page->field(QStringLiteral("Weapon"))->text() == QStringLiteral("Tarn Knife"); },
        10000));
}

TEST_F(LoadoutPageTest, UnsavedChangesQuestion) {
    open_page();
    page->on_new();
    // Two new records leave "Loadout 2" at index 1 current, so choosing index 0 means leaving the
    // edited one.
    page->on_new();
    // The name looks like markup on purpose: it has to reach the cache as the plain text it is.
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("<b>x</b><img src=x>"));
    // Cancel, then closed: the list box goes back.
    dialogs.queue_ask(2);
    page->loadout_list()->setCurrentIndex(0);
    EXPECT_EQ(page->loadout_list()->currentIndex(), 1);
    // Nothing is queued for this second attempt, so the box is closed without an answer, which
    // must act like Cancel.
    page->loadout_list()->setCurrentIndex(0);
    EXPECT_EQ(page->loadout_list()->currentIndex(), 1);
    const auto asks = dialogs.calls_of(QStringLiteral("ask"));
    ASSERT_EQ(asks.size(), 2U);
    EXPECT_EQ(asks[0].text, QStringLiteral("\"Loadout 2\" has unsaved changes.\n\nSave before switching?"));
    EXPECT_EQ(asks[0].buttons,
              (QStringList{QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Cancel")}));
    EXPECT_EQ(page->loadout_list()->itemText(1), QStringLiteral("Loadout 2"));

    dialogs.queue_ask(0);  // Save: the left record keeps its place
    page->loadout_list()->setCurrentIndex(0);
    const Json cached = cache();
    ASSERT_EQ(cached.size(), 2U);
    EXPECT_EQ(cached[1]["Gear"]["Weapon"]["Name"], "<b>x</b><img src=x>");
    EXPECT_TRUE(page->field(QStringLiteral("Weapon"))->text().isEmpty()) << "the chosen one is shown";
}

TEST_F(LoadoutPageTest, CloneExportAndDelete) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    // Cloning writes the cache itself: both records are in the file without a call to auto_save().
    page->on_clone();
    ASSERT_EQ(page->loadout_list()->count(), 2);
    Json cached = cache();
    ASSERT_EQ(cached.size(), 2U);
    EXPECT_EQ(cached[1]["Name"], "Loadout 1 (copy)");
    // The clone gets a text id of its own at once, where a plain new record has null. The id is
    // also noted as pending, which marks the clone as still to be created on the account.
    EXPECT_TRUE(cached[1]["Id"].is_string());
    EXPECT_EQ(page->sync().pending_ids().size(), 1U) << "a clone made signed out waits to be created";

    const auto target = dir.path() / "out" / "x.json";
    std::filesystem::create_directories(target.parent_path());
    // The queued path is what the file dialog returns to the page.
    dialogs.queue(target);
    page->on_export();
    const auto save = dialogs.calls_of(QStringLiteral("save_file"));
    ASSERT_EQ(save.size(), 1U);
    EXPECT_EQ(save[0].title, QStringLiteral("Export Loadout"));
    EXPECT_EQ(save[0].filters, QStringLiteral("JSON files (*.json);;All files (*)"));
    // The proposed file name is the record's name with .json added.
    EXPECT_EQ(dialogs.suggested_names().back(), QStringLiteral("Loadout 1 (copy).json"));
    const std::string written = test::read_file(target);
    EXPECT_EQ(written.substr(0, 4), "{\n  ");
    EXPECT_EQ(Json::parse(written)["Id"], cached[1]["Id"]);

    test::write_file(dir.path() / "blocker", "a file, not a folder");
    // The parent of this path is an ordinary file, so the write has to fail whatever rights the
    // test runs with. The page must answer with a warning.
    dialogs.queue(dir.path() / "blocker" / "y.json");
    page->on_export();
    ASSERT_EQ(dialogs.boxes().size(), 1U);
    EXPECT_EQ(dialogs.boxes()[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(dialogs.boxes()[0].title, QStringLiteral("Export Failed"));

    dialogs.queue_ask(1);  // No
    page->on_delete();
    EXPECT_EQ(page->loadout_list()->count(), 2);
    const auto del = dialogs.calls_of(QStringLiteral("ask")).back();
    EXPECT_EQ(del.title, QStringLiteral("Delete Loadout"));
    // Button 1, "No", is the default, so a quick Return does not delete.
    EXPECT_EQ(del.default_button, 1U);
    EXPECT_EQ(
        del.text,
        QStringLiteral("Are you sure you want to delete \"Loadout 1 (copy)\"?\n\nThis cannot be undone."));
    dialogs.queue_ask(0);
    page->on_delete();
    EXPECT_EQ(page->loadout_list()->count(), 1);
    // The clone's id leaves the pending list with it. A leftover id would stand for a record that
    // no longer exists.
    EXPECT_TRUE(page->sync().pending_ids().empty());
    dialogs.queue_ask(0);
    page->on_delete();
    EXPECT_EQ(page->loadout_list()->count(), 0);
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Tarn Knife"))
        << "the editor keeps its values";
    EXPECT_TRUE(cache().empty());
}

TEST_F(LoadoutPageTest, SetsAddSwitchAndSurviveCleanup) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
    // The first added set turns the gear so far into set 1 and makes set 2 the active one, so the
    // list has two entries at once.
    page->add_set(QStringLiteral("Weapon"));
    EXPECT_EQ(page->set_list(QStringLiteral("Weapon"))->count(), 2);
    EXPECT_EQ(page->set_list(QStringLiteral("Weapon"))->itemText(0), QStringLiteral("Set 1 ★"));
    // This edit goes to set 2. It lives in the editor until a save copies it into the record's
    // Sets.
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    page->cleanup();
    Json cached = cache();
    ASSERT_EQ(cached[0]["Sets"]["Weapon"].size(), 2U);
    EXPECT_EQ(cached[0]["Sets"]["Weapon"][1]["gear"]["Name"], "Tarn Knife")
        << "the live set is stored on save";

    // Applied again: set 2 is active, and set 1 keeps its own gear.
    page->apply_loadout_to_ui(cached[0]);
    EXPECT_EQ(page->set_list(QStringLiteral("Weapon"))->currentIndex(), 1);
    // Switching back loads set 1's weapon into the editor and applies the class rules again, so
    // the scope row returns with the ranged weapon.
    page->switch_set(QStringLiteral("Weapon"), 0);
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Calder BLP Carbine (L)"));
    EXPECT_FALSE(page->row(QStringLiteral("Scope"))->isHidden());
}

TEST_F(LoadoutPageTest, ImportFromShareCodesAndFiles) {
    open_page();
    std::unique_ptr<LoadoutImportDialog> dialog(page->make_import_dialog());
    // Enters a code and presses the button; the answer comes from a worker, so each use is
    // followed by a wait.
    const auto fetch = [&](const QString& text) {
        dialog->code_field()->setText(text);
        dialog->fetch_button()->click();
    };
    // The code is the last segment of the address, ABC123. The same code is then given bare, and
    // TXT1 with spaces around it, which are trimmed.
    fetch(QStringLiteral("https://x/tools/loadouts/ABC123"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->status().startsWith(QStringLiteral("Imported")); }, 10000));
    EXPECT_EQ(fake.requests_to("GET", "/api/tools/loadout/share/ABC123").size(), 1U);
    fetch(QStringLiteral("ABC123"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->loadout_list()->count() == 2; }, 10000));
    fetch(QStringLiteral(" TXT1 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->loadout_list()->count() == 3; }, 10000));
    const Json cached = cache();
    EXPECT_EQ(cached[0]["Name"], "Copy of Knife Day");
    EXPECT_EQ(cached[1]["Name"], "Copy of Knife Day");
    // Importing one code twice gives two records with ids of their own, not one that overwrites
    // the other.
    EXPECT_NE(cached[0]["Id"], cached[1]["Id"]);
    EXPECT_EQ(cached[2]["Name"], "Copy of Text Form");
    EXPECT_EQ(cached[2]["Gear"]["Weapon"]["Name"], "Calder BLP Carbine (L)");
    // The copy drops the original's share code, which belongs to the record it was made from.
    EXPECT_FALSE(cached[0].contains("share_code"));

    fake.clear_requests();
    fetch(QStringLiteral("https://x/tools/loadouts/"));
    EXPECT_TRUE(dialog->fetch_button()->isEnabled()) << "a text ending in / does nothing";
    fetch(QStringLiteral("zz"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->status() == QStringLiteral("Share code 'zz' not found."); }, 10000));

    struct File {
        const char* text;
        const char* status_start;
    };
    // One good file, one whose JSON is no object and one that is no JSON. The status is checked
    // right after the click, as a file import needs no answer from the service.
    for (const auto& c :
         {File{"{\"Id\": \"kept\", \"Name\": \"From File\", \"public\": true}", "Imported: From File"},
          File{"[1, 2]", "Invalid loadout file."}, File{"{not json", "Error: "}}) {
        const auto path = dir.path() / "import.json";
        test::write_file(path, c.text);
        dialogs.queue(path);
        dialog->file_button()->click();
        EXPECT_TRUE(dialog->status().startsWith(QString::fromLatin1(c.status_start))) << c.text;
    }
    // The last cached record is still the one from the first file, so the two bad files added
    // nothing.
    EXPECT_EQ(cache().back()["Id"], "kept");
    EXPECT_FALSE(cache().back().contains("public"));
    EXPECT_TRUE(page->sync().pending_ids().contains("kept"))
        << "a file import waits to be created, its Id kept";
}

TEST_F(LoadoutPageTest, ShareNeedsSignInAndAnIdThenTogglesTheLink) {
    open_page();
    page->on_new();
    // A refusal gives nullptr and a message box, so callers have to check the result before they
    // show a dialog.
    EXPECT_EQ(page->make_share_dialog(), nullptr);
    EXPECT_EQ(dialogs.boxes().back().text, QStringLiteral("You must be logged in to share loadouts."));
    // The token alone gets past the sign-in check. The second refusal is then about the record,
    // which has no account id yet.
    tokens->set_token(std::string(test::kTestToken));
    EXPECT_EQ(page->make_share_dialog(), nullptr);
    EXPECT_EQ(dialogs.boxes().back().text, QStringLiteral("Save the loadout first before sharing."));

    // A record the fake created: share code "SHARE1000".
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    // Saving while signed in creates the record on the account, which gives it the id and the
    // share code that the dialog needs.
    page->auto_save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page->sync().save_in_flight(); }, 10000));
    std::unique_ptr<LoadoutShareDialog> dialog(page->make_share_dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->public_box()->isChecked());
    EXPECT_TRUE(dialog->link_field()->text().isEmpty());
    dialog->public_box()->setChecked(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->status() == QStringLiteral("Sharing enabled."); }, 10000));
    const auto puts = fake.requests_to("PUT", "/api/tools/loadout/1000");
    ASSERT_EQ(puts.size(), 1U);
    EXPECT_EQ(Json::parse(puts[0].body)["public"], true);
    // The link appears after the service has confirmed, built from the site's address and the
    // record's share code.
    EXPECT_EQ(dialog->link_field()->text(),
              QString::fromStdString(fake.site_base() + "/tools/loadouts/SHARE1000"));
    dialog->copy_button()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog->link_field()->text());
    EXPECT_EQ(dialog->status(), QStringLiteral("Copied to clipboard."));

    dialog->public_box()->setChecked(false);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->status() == QStringLiteral("Sharing disabled."); }, 10000));
}

TEST_F(LoadoutPageTest, CloneMadeSignedOutIsCreatedAfterSignInAndTheActiveIdFollows) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    page->on_clone();
    // The clone is at index 1, behind the record it was copied from, and is current after
    // on_clone().
    const Json local_id = cache()[1]["Id"];
    page->on_set_active();
    // The active setting now names an id that exists just on this computer. It would point at
    // nothing after the creation unless the page moved it to the account's id.
    ASSERT_EQ(config.active_loadout_id(), std::optional<std::string>(local_id.get<std::string>()));

    sign_in();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 4; }, 10000))
        << "the account's two, then the new one and the clone";
    EXPECT_EQ(cache()[3]["Id"], local_id);
    // The account does not know a local id, so the sign-in must not try to update a record under
    // it.
    EXPECT_TRUE(fake.requests_to("PUT", "/api/tools/loadout/" + local_id.get<std::string>()).empty());

    page->loadout_list()->setCurrentIndex(3);
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
    page->auto_save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page->sync().save_in_flight(); }, 10000));
    const auto posts = fake.requests_to("POST", "/api/tools/loadout");
    ASSERT_EQ(posts.size(), 1U);
    EXPECT_EQ(Json::parse(posts[0].body)["data"]["Id"], local_id) << "the record goes to the site unchanged";
    // The account's id replaces the local one in three places: the cached record, the pending list
    // and the active setting. The setting is also written to the configuration file, so a restart
    // finds the same loadout.
    EXPECT_EQ(cache()[3]["Id"], 1000);
    EXPECT_TRUE(page->sync().pending_ids().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache" / "loadouts_pending.json"));
    EXPECT_EQ(config.active_loadout_id(), std::optional<std::string>("1000"));
    EXPECT_EQ(Json::parse(test::read_file(dir.path() / "config.json"))["active_loadout_id"], "1000");
}

TEST_F(LoadoutPageTest, PanelShowsTheContractFigures) {
    real_calculator = true;
    config.set_js_utils_path(test::fixture_path("loadout/scripts/contract").string());
    tokens->set_token(std::string(test::kTestToken));
    open_page();
    // The label shows "-" until figures arrive. The limit is generous because the helper program
    // has to start and load the scripts first.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return page->stats_panel()->value_label(QStringLiteral("DPS"))->text() != QStringLiteral("-");
        },
        20000));
    // The figures can be checked against each other: 27.80 effective damage over a reload of 1.50
    // s is 18.53 DPS, over a cost of 4.0000 it is 6.95 DPP, and 14 effective heal over 3 s is 4.67
    // HPS.
    const std::pair<const char*, const char*> expected[] = {
        {"Efficiency", "66.7%"},
        {"DPS", "18.53"},
        {"DPP", "6.95"},
        {"Total Damage", "40"},
        {"Range", "48.50 m"},
        {"Crit Chance", "7.0%"},
        {"Crit Damage", "150.0%"},
        {"Effective Damage", "27.80"},
        {"Reload", "1.50 s"},
        {"Cost", "4.0000 PEC"},
        {"Decay", "3.2000 PEC"},
        {"Ammo Burn", "80"},
        {"Weapon Cost", "3.2000 PEC"},
        {"Total Uses", "375"},
        {"Total Heal", "18"},
        {"Effective Heal", "14"},
        {"Heal Reload", "3 s"},
        {"HPS", "4.67"},
        {"HPP", "15.56"},
        {"Heal Total Uses", "888"},
        {"Armor Defense", "13.50"},
        {"Plate Defense", "0"},
        {"Total Defense", "13.50"},
        {"Block Chance", "-"},
        {"Total Absorption", "13500 HP"},
        {"Top Types", "Cut, Stab"},
        {"Hit Ability", "10.0/10.0"},
        {"Crit Ability", "5.0/10.0"},
    };
    for (const auto& [name, text] : expected)
        EXPECT_EQ(page->stats_panel()->value_label(QString::fromLatin1(name))->text(),
                  QString::fromUtf8(text))
            << name;
}

TEST_F(LoadoutPageTest, MissingScriptsAreNamedAboveTheFiguresUntilTheyAreFound) {
    real_calculator = true;
    const test::TempDir empty("loadout-no-scripts");
    config.set_js_utils_path(empty.path().string());
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("x"));
    QLabel* problem = page->stats_panel()->problem_label();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !problem->isHidden(); }, 20000));
    EXPECT_EQ(
        problem->text().toStdString(),
        "Loadout scripts not found in " + empty.path().string() +
            " (loadoutCalculations.js, loadoutEffects.js, loadoutEvaluator.js). Name their folder under "
            "Settings \u203a Advanced \u203a JS utils path.");
    EXPECT_EQ(page->stats_panel()->value_label(QStringLiteral("DPS"))->text(), QStringLiteral("-"));

    // The path changes while the page is open. The next edit has to build the calculator again
    // from the new folder, after which the message goes away without a restart.
    config.set_js_utils_path(test::fixture_path("loadout/scripts/contract").string());
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isHidden(); }, 20000));
}

// What the hostile-script calculator saw: the threads it was made and ran
// on, the script case it answers as, and its helper's process ids.
struct ScriptWatch {
    // Set where the watch is constructed, so a watch has to be made on the window's thread.
    std::thread::id window_thread = std::this_thread::get_id();
    std::atomic<int> calls = 0;
    std::atomic<int> calls_on_window_thread = 0;
    // Stays -1 until a calculator has been made; a later difference from last_helper means the
    // helper process was replaced.
    std::atomic<long long> first_helper = -1;
    std::atomic<long long> last_helper = -1;
    std::mutex mutex;
    std::string script_case;

    // Called where the calculator is made and at each evaluation, so work on the wrong thread
    // shows up in either place.
    void note_thread() {
        ++calls;
        if (std::this_thread::get_id() == window_thread) ++calls_on_window_thread;
    }
    // Returns a copy made under the lock, as the test may set the next case while an evaluation
    // reads this one.
    std::string current_case() {
        const std::lock_guard lock(mutex);
        return script_case;
    }
    void set_case(std::string name) {
        const std::lock_guard lock(mutex);
        script_case = std::move(name);
    }
};

// The real calculator over the test scripts, every record evaluated as the
// one the watch's case names.
class WatchedCalculator : public loadout::LoadoutEvaluator {
public:
    // Takes over the calculator but just refers to the watch, which therefore has to outlive the
    // page that owns this object.
    WatchedCalculator(std::unique_ptr<loadout::LoadoutCalculator> calculator, ScriptWatch& watch)
        : calculator_(std::move(calculator)), watch_(watch) {}
    // Goes through the reporting variant, so that both entry points note the thread, set the case
    // and record the helper.
    loadout::LoadoutStats evaluate(const Json& record, const loadout::LoadoutEntities& entities) override {
        return evaluate_reporting(record, entities).stats;
    }
    loadout::LoadoutEvaluation evaluate_reporting(const Json& record,
                                                  const loadout::LoadoutEntities& entities) override {
        watch_.note_thread();
        // The scripts choose their behaviour by the record's name. The name is changed in a copy,
        // so the page's own record stays as it is.
        Json named = record;
        named["Name"] = watch_.current_case();
        auto evaluation = calculator_->evaluate_reporting(named, entities);
        // Read after the evaluation, when a helper that died during it may have been replaced.
        watch_.last_helper = calculator_->helper_pid();
        return evaluation;
    }

private:
    std::unique_ptr<loadout::LoadoutCalculator> calculator_;
    ScriptWatch& watch_;
};

// Scripts that never end, grow without bound or answer too much: the window's
// thread never runs them, the panel says what went wrong and keeps its
// figures, and a helper that died is replaced for the next evaluation.
TEST_F(LoadoutPageTest, HostileScriptsRunOffTheWindowThreadAndShowTheirFailure) {
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        const char* scripts;
        const char* script_case;
        milliseconds call_time;
        const char* problem;  // the panel's words, or their start when they end in "*"
        bool helper_replaced;
    };
    // The endless loops get 300 ms, so they fail fast and by time. The memory and size cases get a
    // minute, so that their own limit is reached before the clock. A loop is stopped inside the
    // helper, which lives on, while running out of memory ends the process.
    const Case cases[] = {
        {"loop at load", "toplevel_loop", "fine", milliseconds(300),
         "Error loading loadoutCalculations.js: script time-out after 300 ms", false},
        {"loop in evaluation", "edge", "loop", milliseconds(300),
         "Calculation error: script time-out after 300 ms", false},
        // V8 chooses how a full heap ends; either way the helper is gone.
        {"heap growth", "edge", "alloc-array", milliseconds(60'000), "Calculation error: script *", true},
        {"parser memory", "edge", "huge-source", milliseconds(60'000),
         "Calculation error: script ran out of memory", true},
        {"40 MB answer", "edge", "huge-answer", milliseconds(60'000),
         "Calculation error: script answer too large", false},
    };
    config.set_active_loadout_id(std::string("elsewhere"));  // one evaluation per request
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptWatch watch;
        watch.set_case(c.script_case);
        custom_factory =
            [&watch, &c](std::optional<std::filesystem::path>) -> std::unique_ptr<loadout::LoadoutEvaluator> {
            watch.note_thread();
            loadout::ScriptLimits limits;
            limits.load_time = c.call_time;
            limits.call_time = c.call_time;
            // A shift by 20 multiplies by 1,048,576, so this allows 512 MiB of data.
            limits.data_bytes = std::size_t{512} << 20;
            auto calculator = std::make_unique<loadout::LoadoutCalculator>(test::loadout_scripts(c.scripts),
                                                                           test::engine_options(limits));
            watch.first_helper = calculator->helper_pid();
            return std::make_unique<WatchedCalculator>(std::move(calculator), watch);
        };
        open_page();
        page->on_new();
        QLabel* problem = page->stats_panel()->problem_label();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !problem->isHidden(); }, 120'000));
        const std::string shown = problem->text().toStdString();
        const std::string wanted = c.problem;
        // For "Calculation error: script *" the star is cut off and the rest has to start the
        // shown text; a text without a star has to match exactly.
        if (wanted.ends_with('*'))
            EXPECT_TRUE(shown.starts_with(wanted.substr(0, wanted.size() - 1))) << shown;
        else
            EXPECT_EQ(shown, wanted);
        // No evaluation has succeeded on this page yet, so the figures the panel keeps are its
        // dashes.
        EXPECT_EQ(page->stats_panel()->value_label(QStringLiteral("DPS"))->text(), QStringLiteral("-"));
        EXPECT_GT(watch.calls.load(), 0);
        EXPECT_EQ(watch.calls_on_window_thread.load(), 0);

        // The other script folder hangs while it loads, so no choice of case could make it answer.
        if (std::string_view(c.scripts) == "edge") {
            // The next evaluation answers again.
            watch.set_case("fine");
            page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isHidden(); }, 120'000));
            // The script's "fine" case shows up as the top types, which proves that new figures
            // arrived and not just that the message was hidden.
            EXPECT_EQ(page->stats_panel()->value_label(QStringLiteral("Top Types"))->text(),
                      QStringLiteral("fine"));
            // After running out of memory the process id has to differ; after a time-out or an
            // oversized answer it has to be the same, so the helper is not restarted needlessly.
            EXPECT_EQ(watch.last_helper.load() != watch.first_helper.load(), c.helper_replaced)
                << watch.first_helper.load() << " then " << watch.last_helper.load();
            EXPECT_EQ(watch.calls_on_window_thread.load(), 0);
        }
        // The page goes before watch leaves scope at the end of the round, because its evaluator
        // and the factory refer to watch.
        page.reset();
        custom_factory = nullptr;
    }
}

// While an evaluation takes its time the panel says so, and the newest edit
// is the one whose figures arrive.
TEST_F(LoadoutPageTest, ASlowEvaluationShowsItsWaitAndTheNewestEditWins) {
    config.set_active_loadout_id(std::string("elsewhere"));
    ScriptWatch watch;
    std::mutex gate;
    // Taken before the page opens, so the first evaluation blocks on its own thread while this
    // thread keeps running the event loop.
    std::unique_lock held(gate);
    custom_factory = [&](std::optional<std::filesystem::path>) -> std::unique_ptr<loadout::LoadoutEvaluator> {
        // Evaluates by the weapon's name, the first one only after the gate opens.
        class Gated : public loadout::LoadoutEvaluator {
        public:
            Gated(std::mutex& gate, ScriptWatch& watch) : gate_(gate), watch_(watch) {}
            loadout::LoadoutStats evaluate(const Json& record, const loadout::LoadoutEntities&) override {
                watch_.note_thread();
                // Waits as long as the test holds the gate. Once it has been released, later
                // evaluations pass straight through.
                const std::lock_guard wait(gate_);
                loadout::LoadoutStats stats;
                // Echoes the weapon's name into a field the panel shows, so the test can tell
                // which record an answer belongs to.
                stats.top_defense_types = record.at("Gear").at("Weapon").value("Name", "");
                return stats;
            }

        private:
            std::mutex& gate_;
            ScriptWatch& watch_;
        };
        return std::make_unique<Gated>(gate, watch);
    };
    open_page();
    page->on_new();
    QLabel* waiting = page->stats_panel()->waiting_label();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting->isHidden(); }, 10'000));
    EXPECT_EQ(waiting->text(), QStringLiteral("Calculating\u2026"));
    // Applying a record asks for its figures at once, while the first
    // evaluation still runs.
    Json record = page->build_loadout_from_ui();
    record["Gear"]["Weapon"]["Name"] = "Newest";
    // Connected while the first evaluation is still held, so an answer to that older request would
    // be counted as well.
    QSignalSpy recalculated(page.get(), &LoadoutPage::recalculated);
    page->apply_loadout_to_ui(record);
    // The newest request is in place before the gate opens. The first evaluation then finishes
    // late, with an answer nobody wants any more.
    held.unlock();
    QLabel* types = page->stats_panel()->value_label(QStringLiteral("Top Types"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return types->text() == QStringLiteral("Newest"); }, 10'000));
    EXPECT_TRUE(waiting->isHidden());
    // Answers to the older requests never reached the panel.
    EXPECT_EQ(recalculated.count(), 1);
    EXPECT_EQ(watch.calls_on_window_thread.load(), 0);
}

TEST_F(LoadoutPageTest, RenameSetNamesTheActiveSetAndIgnoresBlankAnswers) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    page->add_set(QStringLiteral("Weapon"));
    const int active = page->set_list(QStringLiteral("Weapon"))->currentIndex();
    // The spaces around the name are trimmed before it is stored.
    dialogs.queue_text(QStringLiteral("  Boss  "));
    page->rename_set(QStringLiteral("Weapon"));
    const auto asked = dialogs.calls_of(QStringLiteral("get_text"));
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].title, QStringLiteral("Rename Set"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Name:"));
    // The scripted port records the proposed text in its buttons list. Numbers shown start at 1,
    // so the set at index 1 is proposed as "Set 2".
    EXPECT_EQ(asked[0].buttons, QStringList{QStringLiteral("Set %1").arg(active + 1)}) << "the proposed name";
    EXPECT_TRUE(
        page->set_list(QStringLiteral("Weapon"))->itemText(active).startsWith(QStringLiteral("Boss")));
    EXPECT_TRUE(page->is_dirty()) << "a renamed set is saved like any edit";

    // A blank text and a cancelled box both have to leave "Boss" in place.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(QStringLiteral("   ")), std::optional<QString>()}) {
        dialogs.queue_text(answer);
        page->rename_set(QStringLiteral("Weapon"));
    }
    page->cleanup();
    EXPECT_EQ(cache()[0]["Sets"]["Weapon"][active]["name"], "Boss");
}

TEST_F(LoadoutPageTest, ConflictKeepLocalAsksAgainOnlyAfterAnotherChange) {
    open_signed_in();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Local Gun"));
    // The name sent is the one record 1 already has. The conflict therefore rests on the account
    // having been written to, not on a visible difference.
    ASSERT_EQ(change_on_account("1", Json{{"name", "Carbine Hunt"}}), 200);
    dialogs.queue_ask(0);  // Keep Local
    page->poll_loadouts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return asks() == 1; }, 10000));
    QTest::qWait(0);
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Local Gun"));

    // The answer holds until the account changes again.
    fake.clear_requests();
    page->poll_loadouts();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return fake.requests_to("GET", "/api/tools/loadout").size() == 1; }, 10000));
    // A little more time for the merge after the request was seen, as a wrong second question
    // would come up just then.
    QTest::qWait(50);
    EXPECT_EQ(asks(), 1U);
    ASSERT_EQ(change_on_account("1", Json{{"name", "Carbine Hunt"}}), 200);
    dialogs.queue_ask(0);
    page->poll_loadouts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return asks() == 2; }, 10000));
}

TEST_F(LoadoutPageTest, RecordRemovedOnTheAccountLeavesAfterAPoll) {
    open_signed_in();
    ASSERT_EQ(page->loadout_list()->currentIndex(), 0);
    // The service answers a removal with 204, where an update gives 200.
    ASSERT_EQ(change_on_account("1", nullptr), 204);
    page->poll_loadouts();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 1; }, 10000));
    // Index 0 now means the former second record: the current one was removed, so the selection
    // moved to what is left.
    EXPECT_EQ(page->loadout_list()->currentIndex(), 0) << "the first entry is taken up";
    EXPECT_EQ(cache().size(), 1U);
    EXPECT_EQ(cache()[0]["Id"], "L-2");
    // The removed record had no unsaved edits here, so there was nothing to ask the user about.
    EXPECT_EQ(asks(), 0U);
}

TEST_F(LoadoutPageTest, TwoSavesDuringOneCreationSendOnePostThenOnePut) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    // Saved while signed out, so the record is local and has no id when the token arrives.
    page->auto_save();
    tokens->set_token(std::string(test::kTestToken));
    // Holds the creation's answer back until release_delayed(), which keeps the record without an
    // id for as long as the test needs.
    fake.add_fault(fake::Fault::delayed("POST", "/api/tools/loadout", std::chrono::milliseconds(60'000)));
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
    page->auto_save();
    ASSERT_TRUE(QTest::qWaitFor([this] { return fake.requests_to("POST", "/api/tools/loadout").size() == 1; },
                                10000));
    // A second save now cannot know the id yet. Sending it at once would create a second record,
    // so it has to wait and go out as a PUT to 1000.
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Opalo Rifle"));
    page->auto_save();
    fake.release_delayed();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return fake.requests_to("PUT", "/api/tools/loadout/1000").size() == 1; }, 10000))
        << "the save made meanwhile follows as an update of the created record";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !page->sync().save_in_flight(); }, 10000));
    EXPECT_EQ(fake.requests_to("POST", "/api/tools/loadout").size(), 1U);
    const auto puts = fake.requests_to("PUT", "/api/tools/loadout/1000");
    EXPECT_EQ(Json::parse(puts[0].body)["data"]["Gear"]["Weapon"]["Name"], "Opalo Rifle");
    // Saves once more, now that the id is known, so that the cache file is sure to be written with
    // it.
    page->auto_save();
    EXPECT_EQ(cache()[0]["Id"], 1000);
}

TEST_F(LoadoutPageTest, UnreadableCacheIsKeptBesideTheNewOne) {
    std::filesystem::create_directories(dir.path() / "cache");
    test::write_file(dir.path() / "cache" / "loadouts.json", "{ not json");
    open_page();
    EXPECT_EQ(page->loadout_list()->count(), 0);
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    page->cleanup();
    // The old content is kept word for word under another name, so saving the new list destroys
    // nothing the user might still recover.
    EXPECT_EQ(test::read_file(dir.path() / "cache" / "loadouts.json.unreadable"), "{ not json");
    EXPECT_EQ(cache().size(), 1U);
}

TEST_F(LoadoutPageTest, SharingFailureAndAnAlreadyPublicRecord) {
    open_signed_in();
    page->loadout_list()->setCurrentIndex(1);  // "L-2", public with its code
    std::unique_ptr<LoadoutShareDialog> shared(page->make_share_dialog());
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->public_box()->isChecked());
    EXPECT_EQ(shared->link_field()->text(),
              QString::fromStdString(fake.site_base() + "/tools/loadouts/ABC123"));
    shared.reset();

    page->loadout_list()->setCurrentIndex(0);
    std::unique_ptr<LoadoutShareDialog> dialog(page->make_share_dialog());
    ASSERT_NE(dialog, nullptr);
    // The update fails on the service, so the dialog must say so and must not show a link that
    // would not work.
    fake.add_fault(fake::Fault::reply("PUT", "/api/tools/loadout/1", 500, Json{{"error", "down"}}));
    dialog->public_box()->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->status() == QStringLiteral("Failed to enable sharing."); }, 10000));
    EXPECT_TRUE(dialog->link_field()->text().isEmpty());

    // A change made through sharing is this client's own: the next poll asks nothing.
    dialog->public_box()->setChecked(false);
    // The box has to be still checked after the failure, since unchecking sends a request just
    // when the state really changes. This request succeeds, so the fault answered one call.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialog->status() == QStringLiteral("Sharing disabled."); }, 10000));
    fake.clear_requests();
    page->poll_loadouts();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return fake.requests_to("GET", "/api/tools/loadout").size() == 1; }, 10000));
    // Leaves the merge time to ask a wrong question before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(asks(), 0U);
}

// Every question of the page runs an event loop: the autosave falls due and
// the workers' answers arrive while the user reads it. These questions spin
// the loop as exec() does, past the autosave's delay.
class LoadoutQuestionTest : public LoadoutPageTest {
protected:
    static constexpr std::chrono::milliseconds kAutosave{300};
    // Twice the autosave delay, so the timer is sure to fall due while a question is open.
    static constexpr std::chrono::milliseconds kPastAutosave{600};

    // Set before a test calls open_page(), which copies the delay into the page's timing.
    LoadoutQuestionTest() { autosave = kAutosave; }

    // The queued answers and timers of the page have run once this returns.
    static void let_queued_calls_run() {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 10000));
    }
    void wait_until_settled() {
        // A failed ASSERT just leaves the function it stands in. The wrapper checks for that, so a
        // caller does not go on after a wait that ran out.
        ASSERT_NO_FATAL_FAILURE(let_queued_calls_run());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !page->sync().save_in_flight(); }, 10000));
    }
    // Ids are compared in their JSON form: the number 1 becomes 1, while the text L-2 becomes
    // "L-2" with its quotes. Passing "1" therefore finds the record with the number. An unknown id
    // gives an empty string.
    static QString account_weapon(const Json& records, const std::string& id) {
        for (const Json& record : records)
            if (record.value("id", Json()).dump() == id)
                return QString::fromStdString(record["data"]["Gear"]["Weapon"]["Name"].get<std::string>());
        return {};
    }

    // Another client changes record 1's weapon to "Server Gun" while "Local
    // Gun" is being edited here; the next poll asks "Loadout Conflict", and
    // the autosave falls due while the question is open.
    void conflict_answered(std::size_t answer) {
        // The poll's answer must open the question before the autosave falls due.
        autosave = std::chrono::milliseconds(1000);
        open_signed_in();
        Json data = fake.fixture("site/loadouts")[0]["data"];
        data["Gear"]["Weapon"]["Name"] = "Server Gun";
        ASSERT_EQ(change_on_account("1", Json{{"data", data}}), 200);
        // Keeps the question open for 1500 ms against an autosave of 1000 ms. The callback notes
        // the updates sent by then and reports whether no save is under way.
        dialogs.spin_while_open(autosave * 3 / 2, [this] {
            puts_while_open = account_puts("1");
            return !page->sync().save_in_flight();
        });
        dialogs.queue_ask(answer);
        // The edit starts the autosave delay, so the answer and the open time are arranged before
        // it and the poll follows directly.
        page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Local Gun"));
        page->poll_loadouts();
        // A question is recorded before it is answered, so the count alone could end the wait
        // while the box is still open.
        ASSERT_TRUE(QTest::qWaitFor([this] { return asks() == 1 && dialogs.open_questions() == 0; }, 10000));
        EXPECT_EQ(puts_while_open, 0U) << "nothing is saved while the question is open";
        ASSERT_NO_FATAL_FAILURE(wait_until_settled());
    }
    // A further poll, merged.
    void poll_again() {
        page->poll_loadouts();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !page->is_polling(); }, 10000));
    }

    std::size_t puts_while_open = 0;
};

TEST_F(LoadoutQuestionTest, ConflictUseServerLeavesTheServerVersionEverywhere) {
    ASSERT_NO_FATAL_FAILURE(conflict_answered(1));
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Server Gun"));
    EXPECT_EQ(cache()[0]["Gear"]["Weapon"]["Name"], "Server Gun");
    // A save that fell due during the question must be dropped with the edit. Sent afterwards, it
    // would overwrite the version the user has just chosen.
    EXPECT_EQ(account_puts("1"), 0U) << "the discarded edit is not sent after the answer either";
    EXPECT_EQ(account_weapon(account_records(), "1"), QStringLiteral("Server Gun"));
    ASSERT_NO_FATAL_FAILURE(poll_again());
    EXPECT_EQ(asks(), 1U) << "the account holds what the editor shows: nothing to ask";
}

TEST_F(LoadoutQuestionTest, ConflictKeepLocalSavesTheEditOnceAnswered) {
    ASSERT_NO_FATAL_FAILURE(conflict_answered(0));
    // The save that was held back goes out after the answer, and once.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return account_puts("1") == 1 && !page->sync().save_in_flight(); }, 10000));
    EXPECT_EQ(page->field(QStringLiteral("Weapon"))->text(), QStringLiteral("Local Gun"));
    EXPECT_EQ(account_weapon(account_records(), "1"), QStringLiteral("Local Gun"));
    ASSERT_NO_FATAL_FAILURE(poll_again());
    EXPECT_EQ(asks(), 1U);
}

// Leaving an edited record has three outcomes. Discard moves on and stores nothing, Cancel stays
// at index 1 and lets the autosave store the edit later, and Save stores it and moves on.
TEST_F(LoadoutQuestionTest, UnsavedChangesKeepTheEditOnlyWhenTheAnswerKeepsIt) {
    struct Case {
        std::size_t answer;
        const char* name;
        int shown_after;
        bool stored;
    };
    for (const Case& c :
         {Case{1, "Discard", 0, false}, Case{2, "Cancel", 1, true}, Case{0, "Save", 0, true}}) {
        page.reset();
        // The page is closed first and its folder removed, so each case starts without the records
        // of the one before.
        std::filesystem::remove_all(dir.path() / "cache");
        open_page();
        page->on_new();
        page->on_new();
        dialogs.spin_while_open(kPastAutosave);
        dialogs.queue_ask(c.answer);
        page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Edited Gun"));
        page->loadout_list()->setCurrentIndex(0);
        EXPECT_EQ(page->loadout_list()->currentIndex(), c.shown_after) << c.name;
        ASSERT_NO_FATAL_FAILURE(let_queued_calls_run());
        const auto stored = [this] {
            const auto path = dir.path() / "cache" / "loadouts.json";
            // The size is checked before the second record is read, so a file with a single record
            // counts as not stored.
            return std::filesystem::exists(path) && cache().size() == 2 &&
                   cache()[1]["Gear"]["Weapon"]["Name"] == "Edited Gun";
        };
        if (c.stored) {
            ASSERT_TRUE(QTest::qWaitFor(stored, 10000)) << c.name;
        } else {
            EXPECT_FALSE(stored()) << c.name << ": the discarded edit was stored";
            // A discarded edit must also clear the dirty mark, or the next autosave would take it
            // up again.
            EXPECT_FALSE(page->is_dirty()) << c.name;
        }
    }
}

TEST_F(LoadoutQuestionTest, DeletingANewRecordLeavesNoRecordOnTheAccount) {
    // Covers both ways a creation can cross the deletion: the autosave falls due during the
    // question, or the POST is already on its way before it.
    for (const bool saved_before : {false, true}) {
        const char* name = saved_before ? "creation in flight before the question" : "autosave due during it";
        page.reset();
        fake.clear_requests();
        open_signed_in();
        page->on_new();
        page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Doomed Gun"));
        // The delay keeps the creation unanswered until the record is gone from the list.
        fake.add_fault(fake::Fault::delayed("POST", "/api/tools/loadout", std::chrono::milliseconds(60'000)));
        if (saved_before) {
            page->auto_save();
            ASSERT_TRUE(QTest::qWaitFor(
                [this] { return fake.requests_to("POST", "/api/tools/loadout").size() == 1; }, 10000));
        }
        dialogs.spin_while_open(kPastAutosave);
        dialogs.queue_ask(0);  // Yes
        page->on_delete();
        EXPECT_EQ(page->loadout_list()->count(), 2) << name;
        // One creation when it was sent before the question, none when the autosave fell due
        // during it.
        EXPECT_EQ(fake.requests_to("POST", "/api/tools/loadout").size(), saved_before ? 1U : 0U)
            << name << ": nothing is saved while the question is open";
        fake.release_delayed();
        ASSERT_NO_FATAL_FAILURE(wait_until_settled());
        // With a creation in flight the new id arrives after the local deletion, so the page has
        // to delete that record on the account as a follow-up. Otherwise three records would stay
        // there.
        ASSERT_TRUE(QTest::qWaitFor([this] { return account_records().size() == 2; }, 10000))
            << name << ": the created record was deleted on the account too";
        // Removes the delay, which would otherwise also apply to the next round's creation.
        fake.clear_faults();
    }
}

TEST_F(LoadoutQuestionTest, RenamingASetWhileTheAutosaveFallsDueKeepsTheName) {
    open_page();
    page->on_new();
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Calder BLP Carbine (L)"));
    page->add_set(QStringLiteral("Weapon"));
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    // The autosave falls due while the name is being typed. If that save replaced the record's
    // sets, the answer could go to an outdated copy and the name would be lost.
    dialogs.spin_while_open(kPastAutosave);
    dialogs.queue_text(QStringLiteral("Boss"));
    page->rename_set(QStringLiteral("Weapon"));
    page->cleanup();
    EXPECT_EQ(cache()[0]["Sets"]["Weapon"][1]["name"], "Boss");
    // The gear is checked beside the name, so a rename that stored an older copy of the set would
    // fail here.
    EXPECT_EQ(cache()[0]["Sets"]["Weapon"][1]["gear"]["Name"], "Tarn Knife");
}

// A throwing token store stands for any failure inside the account call.
class ThrowingTokenSource : public api::AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { throw std::runtime_error("token store locked"); }
    // Claims to be signed in, so the failure comes from the call itself and not from an earlier
    // check.
    bool is_authenticated() const override { return true; }
};

TEST_F(LoadoutPageTest, CloneAndImportPushFailuresNameTheirAction) {
    // Workers may outlive the test: the source lives for the program.
    static ThrowingTokenSource throwing;
    // Replaced before open_page(), which passes the client on. The page's own token source still
    // holds a valid token, so the page tries the account and the client throws.
    client = std::make_shared<api::VardantClient>(config, throwing);
    tokens->set_token(std::string(test::kTestToken));
    test::LogCapture logs;
    open_page();
    page->on_new();
    page->on_clone();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logs.contains("[Vardant.Loadout] Clone push failed: token store locked"); }, 10000));
    std::unique_ptr<LoadoutImportDialog> dialog(page->make_import_dialog());
    const auto path = dir.path() / "import.json";
    test::write_file(path, R"({"Name": "From File"})");
    dialogs.queue(path);
    dialog->file_button()->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logs.contains("[Vardant.Loadout] Import push failed: token store locked"); }, 10000));
    // The two failures so far came from a clone and an import, so neither may be logged as an
    // automatic save.
    EXPECT_EQ(logs.count("[Vardant.Loadout] Auto-save push failed: token store locked"), 0U);

    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    page->auto_save();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return logs.contains("[Vardant.Loadout] Auto-save push failed: token store locked"); }, 10000));
}

TEST_F(LoadoutPageTest, SetActiveAndRefreshSayWhatTheyDidOrWhyNot) {
    open_page();
    EXPECT_TRUE(page->status_label()->isHidden());
    // Presses the toolbar button instead of calling on_set_active(), so the connection between the
    // two is covered as well.
    toolbar_button(QStringLiteral("Set as Active for Hunt"))->click();
    EXPECT_EQ(page->status_label()->text(),
              QStringLiteral("No loadout to set as active: create one with \"New\" first."));
    EXPECT_FALSE(page->status_label()->isHidden());

    toolbar_button(QStringLiteral("Refresh"))->click();
    EXPECT_EQ(page->status_label()->text(),
              QStringLiteral(
                  "Not signed in: there are no loadouts saved on this computer to reload. Sign in to load "
                  "your account's loadouts."));

    page->on_new();
    toolbar_button(QStringLiteral("Set as Active for Hunt"))->click();
    // A record without an id cannot be named in the setting, which therefore stays empty while the
    // label explains why.
    EXPECT_FALSE(config.active_loadout_id().has_value());
    EXPECT_EQ(
        page->status_label()->text(),
        QStringLiteral("\"Loadout 1\" cannot be marked active yet: it has no id until it is saved to your "
                       "account (sign in to save it). Until then the hunt uses the loadout selected here."));

    // Once a record is in the cache, the same signed-out refresh has something to reload, so its
    // message differs from the one above.
    page->field(QStringLiteral("Weapon"))->setText(QStringLiteral("Tarn Knife"));
    page->auto_save();
    toolbar_button(QStringLiteral("Refresh"))->click();
    EXPECT_EQ(page->status_label()->text(),
              QStringLiteral(
                  "Not signed in: the list was reloaded from the loadouts saved on this computer. Sign in "
                  "to load your account's loadouts."));

    sign_in();
    ASSERT_TRUE(QTest::qWaitFor([this] { return page->loadout_list()->count() == 3; }, 10000));
    fake.add_fault(fake::Fault::reply("GET", "/api/tools/loadout", 503, Json{{"error", "down"}}));
    toolbar_button(QStringLiteral("Refresh"))->click();
    // Read directly after the click, before the event loop can deliver the answer, so this is the
    // text the page sets at once.
    EXPECT_EQ(page->status_label()->text(), QStringLiteral("Refreshing from your account..."));
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return page->status_label()->text().startsWith(QStringLiteral("Refresh failed")); }, 10000));
    EXPECT_EQ(
        page->status_label()->text(),
        QStringLiteral("Refresh failed: your account could not be reached. The list is unchanged; try again "
                       "later."));
    // The fault answered one request; this second refresh reaches the account and replaces the
    // failure message.
    toolbar_button(QStringLiteral("Refresh"))->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return page->status_label()->text() == QStringLiteral("Refreshed from your account."); },
        10000));

    page->loadout_list()->setCurrentIndex(0);
    toolbar_button(QStringLiteral("Set as Active for Hunt"))->click();
    EXPECT_EQ(page->status_label()->text(),
              QStringLiteral("\"Carbine Hunt\" is now the active loadout for hunting."));
}

// The record the editor builds keeps the record layout's key order, member for
// member (a golden file: the order is part of what the site and exports see).
TEST_F(LoadoutPageTest, BuiltRecordKeepsTheRecordLayoutsKeyOrder) {
    open_page();
    page->on_new();
    page->apply_loadout_to_ui(
        Json::parse(test::read_file(test::fixture_path("loadout/loadouts/ranged.json"))));
    // The text is compared, not the parsed value, because a comparison of parsed values might not
    // notice a changed order. The added line break matches the end of the golden file.
    const std::string built = page->build_loadout_from_ui().dump(2) + "\n";
    const auto golden = test::fixture_path("loadout/expected/editor_record.json");
    // With the variable set, the golden file is rewritten first and the comparison below then
    // holds by itself, so such a run updates the file and tests nothing.
    if (std::getenv("VARDANT_WRITE_GOLDEN") != nullptr) test::write_file(golden, built);
    EXPECT_EQ(built, test::read_file(golden));
}

}  // namespace
}  // namespace vardant::ui
