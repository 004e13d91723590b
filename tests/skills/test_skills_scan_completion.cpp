// Mark Complete's handler against the in-process account: the comparison
// with the held values, the question before a value drops, the load before
// comparing with values never loaded, and the tracked upload.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "client/app/scan_completion.h"
#include "client/app/ui_wiring_table.h"
#include "client/overlay/confirm_overlay.h"
#include "client/skills/skill_data_manager.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/skills/skills_page_harness.h"
#include "tests/skills/skills_service.h"
#include "tests/support/ui/window_harness.h"
#include "tests/support/wait.h"

namespace vardant::app {
namespace {

using fake::Fault;
using platform::InFront;

// Follows a scan marked complete from its readings to the upload, or to the reason why there is
// none. ScanCompletion compares the readings with the values held by the SkillDataManager, loads
// the account first if that never happened, asks through a ConfirmOverlay when a value would drop,
// and otherwise uploads the merged values. Loads and uploads finish later, so the tests watch log
// lines and recorded requests with the event loop running. Two tests take the manager from a real
// Skills page and a main window instead of the fixture.
constexpr int kDeadline = 10000;  // ms, for QTest::qWaitFor
constexpr const char* kSkills = "/api/tools/skills";

ocr::SkillReading reading(std::string name, double points) {
    ocr::SkillReading r;
    r.skill_name = std::move(name);
    r.current_points = points;
    return r;
}

class ScanCompletionTest : public ::testing::Test {
protected:
    explicit ScanCompletionTest(bool signed_in = true) : service(signed_in) {
        rig.poll(test::game_view(InFront::game));
        manager = std::make_shared<skills::SkillDataManager>(service.data_client, service.vardant_client);
    }
    // The handler goes first, as its callable reaches into this fixture. Work still running may
    // hold its own reference to the manager, so the destructor waits for the last one to go before
    // the service and its clients are destroyed.
    ~ScanCompletionTest() override {
        completion.reset();
        std::weak_ptr<skills::SkillDataManager> held = manager;
        manager.reset();
        test::wait_until([&] { return held.expired(); });
    }

    // Each call replaces the previous handler, and a reference to that one is then dangling. Keep
    // the returned reference in a local to go on with the same handler and its open question.
    ScanCompletion& handler() {
        // The manager is passed as a callable, so the handler gets whatever the fixture holds at
        // the time it asks.
        completion = std::make_unique<ScanCompletion>(
            ScanCompletionArgs{service.config, service.home.path() / "config.json", rig.manager.get(),
                               service.vardant_client, [this] { return manager; }});
        return *completion;
    }
    // Keeps the event loop running while it waits. It does not look at when the line was written,
    // so a text already logged in the same test is accepted at once.
    [[nodiscard]] bool logged(const char* line) {
        return QTest::qWaitFor([&] { return service.log.contains(line); }, kDeadline);
    }

    // The order matters: members are destroyed in reverse, and the handler points into the overlay
    // rig and uses the service's client, so both are declared before it.
    test::SkillsService service;
    test::OverlayRig rig;
    std::shared_ptr<skills::SkillDataManager> manager;
    std::unique_ptr<ScanCompletion> completion;
};

// TEST_F default-constructs its fixture, so the signed-out state needs a class of its own to pass
// the argument.
class ScanCompletionSignedOutTest : public ScanCompletionTest {
protected:
    ScanCompletionSignedOutTest() : ScanCompletionTest(false) {}
};

TEST_F(ScanCompletionTest, NoChangeUploadsNothing) {
    ASSERT_TRUE(manager->sync_from_vardant());
    // Aim equals the held 1234.9, and Zed is not held at all: a reading of 0 for an unknown skill
    // is no change.
    handler().on_scan_marked_complete({reading("Aim", 1234.9), reading("Zed", 0)});
    EXPECT_TRUE(service.log.contains("[Vardant.App] Scan complete \u2014 no changes to sync"));
    EXPECT_EQ(handler().confirmation(), nullptr);
    EXPECT_EQ(service.count("PUT", kSkills), 0u);
}

TEST_F(ScanCompletionTest, AGainSyncsAtOnceAsATrackedVersionKeepingTheAccountsOtherSkills) {
    ASSERT_TRUE(manager->sync_from_vardant());
    auto& h = handler();
    // Aim rises from 1234.9 to 1300 and Rifle is new to the account, so nothing drops and no
    // question is needed.
    h.on_scan_marked_complete({reading("Aim", 1300), reading("Rifle", 50)});
    EXPECT_EQ(h.confirmation(), nullptr);
    ASSERT_TRUE(logged("[Vardant.App] Scan results synced: 2 changes"));
    auto uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // Agility was not scanned but is sent with its held value, and trackImport is true where a
    // manual correction sends false.
    EXPECT_EQ(uploads[0], Json::parse(R"({"skills": {"Agility": 30.5, "Aim": 1300.0, "Rifle": 50.0},
                                          "trackImport": true})"));
}

TEST_F(ScanCompletionTest, ADropAsksFirstCancelKeepsTheValuesAndSyncAnywayUploads) {
    ASSERT_TRUE(manager->sync_from_vardant());
    auto& h = handler();
    // Only Aim drops, from 1234.9 to 1200. Rifle is new and counts as a gain, so the question has
    // a single detail line.
    h.on_scan_marked_complete({reading("Aim", 1200), reading("Rifle", 25)});
    // A QPointer turns null if the overlay is deleted once answered, where a plain pointer would
    // dangle.
    QPointer<overlay::ConfirmOverlay> question = h.confirmation();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->confirm_button()->text(), "Sync Anyway");
    EXPECT_TRUE(question->wants_visible());
    ASSERT_EQ(question->detail_lines().size(), 1u);
    // Whole numbers are shown: 1234.9 as 1235, and the difference of -34.9 as -35.
    EXPECT_EQ(question->detail_lines()[0]->text(), "  Aim: 1235 \u2192 1200 (-35)");
    question->cancel_button()->click();
    EXPECT_EQ(service.count("PUT", kSkills), 0u);
    EXPECT_EQ(manager->get_skill_value("Aim"), 1234.9);

    // A cancelled scan leaves nothing behind: the same readings raise the question again.
    h.on_scan_marked_complete({reading("Aim", 1200), reading("Rifle", 25)});
    question = h.confirmation();
    ASSERT_NE(question, nullptr);
    question->confirm_button()->click();
    // Both the agreed drop and the gain count as changes.
    ASSERT_TRUE(logged("[Vardant.App] Scan results synced: 2 changes"));
    auto uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["skills"], Json::parse(R"({"Agility": 30.5, "Aim": 1200.0, "Rifle": 25.0})"));
    EXPECT_EQ(uploads[0]["trackImport"], true);
}

TEST_F(ScanCompletionTest, DropsThatChangeWhileTheQuestionIsOpenAreAskedAgain) {
    ASSERT_TRUE(manager->sync_from_vardant());
    auto& h = handler();
    h.on_scan_marked_complete({reading("Aim", 1200), reading("Rifle", 25)});
    QPointer<overlay::ConfirmOverlay> first = h.confirmation();
    ASSERT_NE(first, nullptr);
    // The overlay does not stop the Skills page: Aim is corrected meanwhile.
    ASSERT_TRUE(manager->apply_correction("Aim", 1500));
    // Counted after the correction, whose own upload is a PUT too, so the later check compares
    // with this number and not with 0.
    const std::size_t puts = service.count("PUT", kSkills);
    first->confirm_button()->click();
    // Confirming compares again with the values held now. The user agreed to 1235 to 1200, but the
    // drop is now 1500 to 1200, so a new question opens and nothing is sent yet.
    QPointer<overlay::ConfirmOverlay> again = h.confirmation();
    ASSERT_NE(again, nullptr) << "1500 -> 1200 is not the drop the user agreed to";
    EXPECT_NE(again, first);
    ASSERT_EQ(again->detail_lines().size(), 1u);
    EXPECT_EQ(again->detail_lines()[0]->text(), "  Aim: 1500 \u2192 1200 (-300)");
    EXPECT_EQ(service.count("PUT", kSkills), puts);
    again->confirm_button()->click();
    ASSERT_TRUE(logged("[Vardant.App] Scan results synced: 2 changes"));
    // The last upload is the scan's; the correction's came before it.
    EXPECT_EQ(service.uploads().back()["skills"]["Aim"], 1200.0);

    // A newer scan replaces a question still open about an older one.
    h.on_scan_marked_complete({reading("Aim", 1100)});
    QPointer<overlay::ConfirmOverlay> older = h.confirmation();
    ASSERT_NE(older, nullptr);
    h.on_scan_marked_complete({reading("Aim", 1000)});
    ASSERT_NE(h.confirmation(), nullptr);
    EXPECT_NE(h.confirmation(), older);
    // The withdrawn overlay may already be deleted, which makes the QPointer null, or merely be
    // hidden; both are fine.
    EXPECT_TRUE(older == nullptr || !older->wants_visible()) << "the older question is withdrawn";
}

TEST_F(ScanCompletionTest, NeverLoadedTheAccountIsReadBeforeComparing) {
    ASSERT_FALSE(manager->is_synced());
    auto& h = handler();
    // With nothing loaded, 1200 would pass for a gain. Only the account's 1234.9 shows that it is
    // a drop.
    h.on_scan_marked_complete({reading("Aim", 1200)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.confirmation() != nullptr; }, kDeadline))
        << "the account's higher value must raise the question";
    EXPECT_GE(service.count("GET", kSkills), 1u);
    EXPECT_EQ(service.count("PUT", kSkills), 0u);
}

TEST_F(ScanCompletionTest, AValueSetLocallyOutlivesTheLoadAndIsUploaded) {
    // The correction's upload cannot load the account, so it stays held only here.
    service.fake.add_fault(Fault::reply("GET", kSkills, 500, Json::object()));
    // The correction reports failure, yet 10 stays among the held values. The scan's own load then
    // succeeds and must merge with it, not replace it.
    ASSERT_FALSE(manager->apply_correction("Rifle", 10));
    ASSERT_FALSE(manager->is_synced());
    handler().on_scan_marked_complete({reading("Aim", 1300)});
    // Only Aim counts as a change. Rifle was held before the scan, so it is uploaded without being
    // counted.
    ASSERT_TRUE(logged("[Vardant.App] Scan results synced: 1 changes"));
    auto uploads = service.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0]["skills"], Json::parse(R"({"Agility": 30.5, "Aim": 1300.0, "Rifle": 10.0})"));
}

TEST_F(ScanCompletionTest, AFailedLoadStopsWithAWarning) {
    service.fake.add_fault(Fault::reply("GET", kSkills, 500, Json::object()));
    auto& h = handler();
    // There are no values to compare with after the failed load, so the handler neither asks nor
    // uploads.
    h.on_scan_marked_complete({reading("Aim", 1)});
    ASSERT_TRUE(
        logged("[Vardant.App] Scan results not synced: skill values could not be loaded from the account"));
    EXPECT_EQ(h.confirmation(), nullptr);
    EXPECT_EQ(service.count("PUT", kSkills), 0u);
    // A failed load must not pass for an account without skills, so the manager stays unsynced.
    EXPECT_FALSE(manager->is_synced());
}

TEST_F(ScanCompletionTest, WithoutAManagerNothingHappens) {
    // The callable may return null, and the handler then stops before it makes any request.
    completion = std::make_unique<ScanCompletion>(ScanCompletionArgs{
        service.config, service.home.path() / "config.json", rig.manager.get(), service.vardant_client,
        [] { return std::shared_ptr<skills::SkillDataManager>(); }});
    completion->on_scan_marked_complete({reading("Aim", 1)});
    EXPECT_EQ(service.count("GET", kSkills), 0u);
    EXPECT_EQ(service.count("PUT", kSkills), 0u);
}

// A Mark Complete that builds the Skills page: the page's first load comes
// while the accepted scan is still being uploaded. It neither drops the scan
// from the held values nor lets the next correction send the old value back.
TEST(ScanCompletionPageTest, ThePagesFirstLoadKeepsAnAcceptedScan) {
    test::SkillsPageHarness h;
    test::OverlayRig rig;
    rig.poll(test::game_view(InFront::game));
    ui::SkillsPage& page = h.make_page(std::chrono::hours(1));  // loads when the test says
    // Holds the upload's answer back, so that the page's load falls between the accepted scan and
    // its arrival in the account.
    h.service.fake.add_fault(Fault::delayed("PUT", kSkills, std::chrono::seconds(60)));
    // The handler uses the page's own manager, so the scan and the page's load meet in the same
    // held values.
    ScanCompletion completion(ScanCompletionArgs{h.service.config, h.service.home.path() / "config.json",
                                                 rig.manager.get(), h.service.vardant_client,
                                                 [&page] { return page.manager_; }});
    completion.on_scan_marked_complete({reading("Aim", 1300)});
    // The load may start only once the upload has reached the service; otherwise the two would not
    // overlap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.service.count("PUT", kSkills) == 1; }, kDeadline));

    page.initial_load();
    // The result is kept and checked after the release below, so that a failed load does not leave
    // the upload hanging.
    const bool loaded = QTest::qWaitFor([&] { return page.loads_done_ == 1; }, kDeadline);
    h.service.fake.release_delayed();
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return h.service.log.contains("[Vardant.App] Scan results synced: 1 changes"); }, kDeadline));
    // The load read the account while the upload was still held back, but the accepted 1300 has to
    // win over what it returned.
    EXPECT_EQ(page.manager_->get_skill_value("Aim"), 1300.0);

    ASSERT_TRUE(page.manager_->apply_correction("Rifle", 60));
    const auto uploads = h.service.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // A correction sends all held values, so an Aim put back by the load would overwrite the scan
    // here.
    EXPECT_EQ(uploads[1]["skills"]["Aim"], 1300.0);
    EXPECT_EQ(uploads[1]["trackImport"], false);
}

TEST_F(ScanCompletionSignedOutTest, SignedOutTheUploadIsTriedAndItsFailureLogged) {
    handler().on_scan_marked_complete({reading("Rifle", 50)});
    ASSERT_TRUE(logged("[Vardant.App] Scan results sync failed"));
    // Signed out, the handler skips the load and goes straight to the upload.
    EXPECT_EQ(service.count("GET", kSkills), 0u);
}

}  // namespace
}  // namespace vardant::app

namespace vardant::app {
namespace {

// An accepted scan reaches the Skills page's manager even when the page was
// never opened: the page is built then, without switching to it.
TEST(ScanCompletionWindowTest, TheSkillsPageIsBuiltWithoutSwitchingToIt) {
    test::WindowHarness harness;
    ui::MainWindow& window = harness.make_window(make_ui_wiring());
    const int shown = window.pages_->currentIndex();
    // This lookup only reads: without a page it returns an empty result.
    EXPECT_TRUE(held_skill_values_of(&window).empty());
    EXPECT_FALSE(window.page_created_.contains(ui::PAGE_SKILLS)) << "asking for the values builds nothing";

    // Asking for the manager, unlike asking for the values, builds the page when there is none.
    std::shared_ptr<skills::SkillDataManager> manager = skills_manager_of(&window);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(window.page_created_.contains(ui::PAGE_SKILLS));
    EXPECT_EQ(window.pages_->currentIndex(), shown);
    EXPECT_EQ(skills_manager_of(&window), manager) << "one page, one manager";
    EXPECT_EQ(skills_manager_of(nullptr), nullptr);
    std::weak_ptr<skills::SkillDataManager> held = manager;
    // The test's own reference must go first, or the wait below could never see the manager
    // expire. The window then drops the page, and the wait covers work that may still hold the
    // manager.
    manager.reset();
    harness.window.reset();
    test::wait_until([&] { return held.expired(); });
}

}  // namespace
}  // namespace vardant::app
