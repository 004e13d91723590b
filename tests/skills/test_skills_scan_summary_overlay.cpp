// The scan summary panel: its lines, counts, warnings and total as readings
// arrive from the reader's bus, its buttons and when it shows itself.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "client/overlay/skills/scan_summary_overlay.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/skills/scan_reading.h"
#include "tests/support/fake_config_file_ops.h"

namespace vardant::overlay {
namespace {

using platform::InFront;

using test::scan_reading;

// Takes the line's own labels in child order: 0 is the name, 1 the rank, 2 the points. An index
// past the end gives an empty text, so a missing label fails the comparison and does not crash the
// test.
QString label_text(QWidget* line, int index) {
    auto labels = line->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    return index < labels.size() ? labels[index]->text() : QString();
}

class ScanSummaryTest : public ::testing::Test {
protected:
    ScanSummaryTest() {
        // The manager must already see the game in front when readings arrive; otherwise the panel
        // could want to be visible and still not be shown.
        rig.poll(test::game_view(InFront::game));
        panel = std::make_unique<ScanSummaryOverlay>(ScanSummaryOverlayArgs{
            rig.config, rig.folder.path() / "config.json", bus, rig.manager.get(), {}, &ops});
        // Counted during the publish itself, so tests can read cancel_count right after a click
        // without calling deliver.
        cancels.emplace(bus, ocr::ocr_cancel_event, [this] { ++cancel_count; });
    }

    // The bus callbacks only queue; this delivers what they queued.
    void deliver() {
        QCoreApplication::sendPostedEvents();
        // A plain sendPostedEvents outside an event loop leaves deferred deletions waiting, so
        // they are asked for by type. This comes second because handling the readings is what
        // schedules replaced lines for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void read(const ocr::SkillReading& r) {
        bus.publish(ocr::skill_scanned_event, r);
        deliver();
    }
    // Sets only the expected total; the other fields keep their defaults, and the number read
    // comes from the panel's own list.
    void progress(int expected) {
        ocr::ScanProgress p;
        p.total_skills_expected = expected;
        bus.publish(ocr::ocr_progress_event, p);
        deliver();
    }
    void complete() {
        bus.publish(ocr::ocr_complete_event, ocr::SkillScanResult{});
        deliver();
    }
    void overlays_hide() {
        bus.publish(ocr::ocr_overlays_hide_event);
        deliver();
    }
    // Both events go straight to the panel, in its own coordinates, with press and release apart
    // so that a small drag can be imitated. The release reports no held buttons, as a real one
    // does.
    void click_title(QPoint press, QPoint release) {
        QMouseEvent down(QEvent::MouseButtonPress, press, panel->mapToGlobal(press), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, release, panel->mapToGlobal(release), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.get(), &up);
    }
    int saves() const {
        int n = 0;
        // A save is recognised by its rename in the fake file journal, so other file steps do not
        // raise the count.
        for (const auto& call : ops.journal()) n += call == "rename";
        return n;
    }

    // Members are destroyed in reverse order: the panel and the subscription go before the bus,
    // the file ops and the rig they were built on. Keep them below those.
    test::OverlayRig rig;
    test::FakeConfigFileOps ops;
    EventBus bus;
    std::unique_ptr<ScanSummaryOverlay> panel;
    int cancel_count = 0;
    std::optional<Subscription> cancels;
};

TEST(ScanPointsTextTest, BracketOnlyWithAnEstimateAndAtMostTenThousand) {
    // The difference is rounded half to even: 2.5 and 1.5 both give +2. A small negative such as
    // -0.4 must read +0, not -0. An estimate of 0 means there is none, and 10000 still gets its
    // bracket while 10000.5 does not.
    const std::vector<std::tuple<double, double, std::string>> cases = {
        {1003.4, 1000, "1003.40 (+3)"}, {998, 1000, "998.00 (-2)"},
        {999.6, 1000, "999.60 (+0)"},   {1002.5, 1000, "1002.50 (+2)"},
        {1001.5, 1000, "1001.50 (+2)"}, {10000, 9990, "10000.00 (+10)"},
        {10000.5, 9990, "10000.50"},    {500, 0, "500.00"},
        {999.7, 1000, "999.70 (+0)"},
    };
    for (const auto& [current, estimated, text] : cases)
        EXPECT_EQ(scan_points_text(current, estimated), text) << current << " / " << estimated;
}

TEST_F(ScanSummaryTest, StartsHiddenWithTheLiteralFirstTexts) {
    EXPECT_FALSE(panel->wants_visible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowTitle(), "Vardant Scan Summary");
    EXPECT_EQ(panel->count_label()->text(), "0/165 skills read");
    // The starting texts are fixed strings, not computed: no decimals here, whereas a reset list
    // gives 0.00, and 165 gives way to the real expected count with the first reading.
    EXPECT_EQ(panel->total_label()->text(), "Total: 0");
    EXPECT_FALSE(panel->complete_button()->isEnabled());
    // isHidden tells whether the label itself was hidden; isVisible would be false for every child
    // while the panel is not shown.
    EXPECT_TRUE(panel->warning_label()->isHidden());
}

TEST_F(ScanSummaryTest, CountsFollowReadingsAndProgressAndTheFirstReadingShowsThePanel) {
    read(scan_reading("A", 1003.4, false, 1000));
    // No progress has arrived yet, so the expected count is 0.
    EXPECT_EQ(panel->count_label()->text(), "1/0 skills read");
    EXPECT_TRUE(panel->wants_visible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->complete_button()->isEnabled());
    progress(40);
    EXPECT_EQ(panel->count_label()->text(), "1/40 skills read");
    read(scan_reading("B", 998, false, 1000));
    EXPECT_EQ(panel->count_label()->text(), "2/40 skills read");
    // 1003.40 + 998.00, the readings themselves; the estimates do not enter the total.
    EXPECT_EQ(panel->total_label()->text(), "Total: 2001.40");
    auto lines = panel->line_widgets();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(label_text(lines[0], 0), "A");
    EXPECT_EQ(label_text(lines[0], 2), "1003.40 (+3)");
    EXPECT_EQ(label_text(lines[1], 2), "998.00 (-2)");
}

TEST_F(ScanSummaryTest, WarningsCountListedMismatchesOnly) {
    read(scan_reading("A", 1, true));
    read(scan_reading("B", 2, true));
    read(scan_reading("C", 3, true));
    // Reading A and B again without a mismatch replaces their entries, so the count falls from 3
    // to 1. It follows what the list holds now, not how many mismatches ever arrived.
    read(scan_reading("A", 1));
    read(scan_reading("B", 2));
    EXPECT_EQ(panel->warning_count(), 1);
    EXPECT_FALSE(panel->warning_label()->isHidden());
    EXPECT_EQ(panel->warning_label()->text(), "1 warnings");
    read(scan_reading("C", 3));
    EXPECT_EQ(panel->warning_count(), 0);
    EXPECT_TRUE(panel->warning_label()->isHidden());
}

TEST_F(ScanSummaryTest, ARepeatedReadingKeepsPlaceAndCountAndDoesNotShowAHiddenPanel) {
    read(scan_reading("A", 1));
    read(scan_reading("B", 2));
    read(scan_reading("C", 3));
    panel->close_button()->click();
    EXPECT_FALSE(panel->wants_visible());
    EXPECT_TRUE(panel->dismissed());
    // B is already listed, so this is an update: the line keeps its middle place, the count stays
    // at 3 and the total becomes 1 + 20 + 3. Only the value and the warning change.
    read(scan_reading("B", 20, true));
    EXPECT_FALSE(panel->wants_visible());
    auto lines = panel->line_widgets();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(label_text(lines[1], 0), "B");
    EXPECT_EQ(label_text(lines[1], 2), "20.00");
    EXPECT_EQ(panel->skills()[1].current_points, 20);
    EXPECT_EQ(panel->count_label()->text(), "3/0 skills read");
    EXPECT_EQ(panel->total_label()->text(), "Total: 24.00");
    EXPECT_EQ(cancel_count, 0) << "Close does not end the scan";
}

TEST_F(ScanSummaryTest, NamesAndRanksReadFromTheScreenArePlainText) {
    read(scan_reading("<b>x</b>", 1, false, 0, "<i>r</i>"));
    auto lines = panel->line_widgets();
    ASSERT_EQ(lines.size(), 1u);
    // The text checks below would pass for a rich-text label too, since text() returns the source
    // string; the format is what keeps the tags from being interpreted.
    for (auto* label : lines[0]->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label_text(lines[0], 0), "<b>x</b>");
    EXPECT_EQ(label_text(lines[0], 1), "<i>r</i>");
}

TEST_F(ScanSummaryTest, ResetEmptiesTheListAndKeepsTheExpectedCount) {
    progress(40);
    read(scan_reading("A", 5, true));
    // Completion hides Cancel, which lets the checks after the reset show that it comes back,
    // enabled.
    complete();
    EXPECT_TRUE(panel->cancel_button()->isHidden());
    panel->reset();
    deliver();
    // The 40 comes from progress and not from the list, so emptying the list leaves it.
    EXPECT_EQ(panel->count_label()->text(), "0/40 skills read");
    EXPECT_EQ(panel->total_label()->text(), "Total: 0.00");
    EXPECT_TRUE(panel->warning_label()->isHidden());
    EXPECT_FALSE(panel->cancel_button()->isHidden());
    EXPECT_TRUE(panel->cancel_button()->isEnabled());
    EXPECT_FALSE(panel->complete_button()->isEnabled());
    EXPECT_TRUE(panel->line_widgets().empty());
}

TEST_F(ScanSummaryTest, CancelEndsTheScanAndStaysHiddenUntilTheSkillsWindowIsClosed) {
    read(scan_reading("A", 5));
    QSignalSpy marked(panel.get(), &ScanSummaryOverlay::scan_marked_complete);
    panel->cancel_button()->click();
    EXPECT_EQ(cancel_count, 1);
    EXPECT_EQ(marked.count(), 0);
    EXPECT_FALSE(panel->wants_visible());
    EXPECT_TRUE(panel->skills().empty());
    // The list was emptied, so this counts as a first reading and would normally show the panel;
    // the dismissal is what holds it back until the hide event clears it.
    read(scan_reading("A", 5));
    progress(40);
    EXPECT_FALSE(panel->wants_visible()) << "the reader's restart on the open window stays hidden";
    overlays_hide();
    EXPECT_FALSE(panel->dismissed());
    read(scan_reading("B", 6));
    EXPECT_TRUE(panel->wants_visible()) << "reopening the Skills window shows the panel again";
}

TEST_F(ScanSummaryTest, MarkCompleteHandsOnTheListAndCancelsOnlyARunningScan) {
    struct Case {
        bool completed_first;
        int cancels;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        cancel_count = 0;
        // Clears the dismissal left by the previous case, so both start from a panel that readings
        // can show.
        overlays_hide();
        read(scan_reading("A", 1));
        read(scan_reading("B", 2));
        // The second reading of A updates its entry in place, so the list handed on is A with 3
        // and then B, not three entries.
        read(scan_reading("A", 3));
        // A completed run has nothing left to cancel, so the click must then only hand on the
        // list.
        if (c.completed_first) complete();
        QSignalSpy marked(panel.get(), &ScanSummaryOverlay::scan_marked_complete);
        panel->complete_button()->click();
        EXPECT_EQ(cancel_count, c.cancels) << c.completed_first;
        ASSERT_EQ(marked.count(), 1);
        // The signal's argument still holds both readings although the panel has emptied its own
        // list by the time the click returns.
        auto skills = marked[0][0].value<std::vector<ocr::SkillReading>>();
        ASSERT_EQ(skills.size(), 2u);
        EXPECT_EQ(skills[0].skill_name, "A");
        EXPECT_EQ(skills[0].current_points, 3);
        EXPECT_EQ(skills[1].skill_name, "B");
        EXPECT_TRUE(panel->dismissed());
        EXPECT_FALSE(panel->wants_visible());
        EXPECT_TRUE(panel->skills().empty());
        EXPECT_FALSE(panel->complete_button()->isEnabled());
    }
}

TEST_F(ScanSummaryTest, ATitleBarClickTogglesTheBodyAndEachReleaseSavesOnce) {
    read(scan_reading("A", 1));
    const int title_bottom =
        panel->title_bar()->mapTo(panel.get(), QPoint(0, panel->title_bar()->height())).y();
    struct Case {
        QPoint press;
        QPoint release;
        bool toggles;
    };
    // The distance is the sum over both axes: 3 + 3 is 6 and counts as a drag, although the
    // straight line is only about 4.2 px. A click in the body does not toggle however still the
    // mouse is.
    const std::vector<Case> cases = {
        {{50, 10}, {54, 10}, true},                                 // 4 px away
        {{50, 10}, {53, 13}, false},                                // 6 px away
        {{50, title_bottom + 20}, {50, title_bottom + 20}, false},  // in the body
    };
    for (const Case& c : cases) {
        // The cases run on one panel and the first changes its state, so each compares with the
        // state and save count just before it. The save is expected even where nothing toggles.
        const bool before = panel->body_visible();
        const int saved = saves();
        click_title(c.press, c.release);
        EXPECT_EQ(panel->body_visible() != before, c.toggles) << c.press.y() << " to " << c.release.x();
        EXPECT_EQ(saves(), saved + 1);
        if (!panel->body_visible()) {
            EXPECT_LE(panel->height(), 30) << "collapsed to the title bar at once";
        }
    }
}

TEST_F(ScanSummaryTest, ReplacedLinesAreDeletedSoTheListHoldsOneLinePerSkill) {
    for (int i = 0; i < 200; ++i)
        bus.publish(ocr::skill_scanned_event, scan_reading("S" + std::to_string(i), i));
    deliver();
    // The same 200 names with new values, so each reading replaces a line. The even indices, 100
    // of them, carry a mismatch.
    for (int i = 0; i < 200; ++i)
        bus.publish(ocr::skill_scanned_event, scan_reading("S" + std::to_string(i), i + 0.5, i % 2 == 0));
    deliver();
    EXPECT_EQ(panel->line_widgets().size(), 200u);
    // Searches the real child widgets by object name, unlike line_widgets, which gives the panel's
    // own list. Replaced lines that were never deleted would make this more than 200.
    EXPECT_EQ(panel->findChildren<QWidget*>("scanSkillRow").size(), 200);
    EXPECT_EQ(panel->warning_count(), 100);
    EXPECT_EQ(panel->count_label()->text(), "200/0 skills read");
}

TEST_F(ScanSummaryTest, ReadingsFromAnotherThreadArriveInOrder) {
    std::thread worker([this] {
        for (int i = 0; i < 12; ++i)
            bus.publish(ocr::skill_scanned_event, scan_reading("W" + std::to_string(i), 1));
    });
    // All twelve publishes are over before the wait starts. The worker never touches the widgets;
    // the wait runs the event loop in this thread, which delivers the queued readings to the
    // panel.
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->skills().size() == 12; }, 10000));
    EXPECT_EQ(panel->skills().front().skill_name, "W0");
    EXPECT_EQ(panel->skills().back().skill_name, "W11");
}

}  // namespace
}  // namespace vardant::overlay
