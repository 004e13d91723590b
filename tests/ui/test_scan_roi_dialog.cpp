// The scan-region dialog: what it shows from the stored setting, what it
// publishes while the user edits, and what Save stores.
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/ocr/scan_records.h"
#include "client/ui/dialogs/scan_roi_dialog.h"
#include "tests/ingestion/feed_test_support.h"
#include "tests/support/fake_config_file_ops.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/shell_services.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <memory>

namespace vardant {
namespace {

using Values = std::array<int, 4>;

// Runs the dialog on services built over a temporary folder. Members are destroyed in reverse
// order, so the dialog goes first, before the recorder, the services, the file operations and the
// folder it was built on. A test calls open() before using any of them, apart from ops_, which has
// to be set earlier.
class ScanRoiDialogTest : public ::testing::Test {
protected:
    // `stored_fixture`: a settings file under tests/fixtures/settings, or empty for the defaults.
    void open(const std::string& stored_fixture = {}) {
        if (!stored_fixture.empty()) {
            test::write_file(dir_ / "config.json",
                             test::read_file(test::fixture_path("settings/" + stored_fixture)));
        }
        test::ShellServicesOptions options;
        options.folder = dir_.path();
        shell_ = std::make_unique<test::ShellServices>(options);
        // The recorder is attached before the dialog is built, so anything published during
        // construction is counted too.
        recorder_ = std::make_unique<test::EventRecorder<Json>>(shell_->bus(), ocr::roi_config_changed_event);
        dialog_ = std::make_unique<ui::ScanRoiDialog>(
            ui::ScanRoiDialogArgs{shell_->services(), shell_->config_path(), ops_.get()});
    }

    // Reads the four boxes of a region in the order in which the stored arrays list their values.
    Values shown(const std::string& name) const {
        const auto& boxes = dialog_->spin_boxes(name);
        return {boxes[0]->value(), boxes[1]->value(), boxes[2]->value(), boxes[3]->value()};
    }

    // Returns the first button that matches, or null. The reset buttons share one symbol as text,
    // so the tool tip tells them apart; an empty tool tip matches any button with the text.
    QPushButton* button(const QString& text, const QString& tool_tip = {}) const {
        for (auto* b : dialog_->findChildren<QPushButton*>()) {
            if (b->text() == text && (tool_tip.isEmpty() || b->toolTip() == tool_tip)) return b;
        }
        return nullptr;
    }

    // Reads the file on disk, not the live settings. A missing key throws, so a test that expects
    // an empty object also proves that the key was written.
    Json stored_overrides() const {
        return Json::parse(test::read_file(shell_->config_path())).at("scan_roi_overrides");
    }

    test::TempDir dir_{"scan-roi"};
    // Stays null unless a test sets it. open() passes the raw pointer on to the dialog, so setting
    // it later has no effect on that dialog.
    std::unique_ptr<test::FakeConfigFileOps> ops_;
    std::unique_ptr<test::ShellServices> shell_;
    std::unique_ptr<test::EventRecorder<Json>> recorder_;
    std::unique_ptr<ui::ScanRoiDialog> dialog_;
};

TEST_F(ScanRoiDialogTest, OpeningShowsStoredRegionsByTheScannersRuleAndPublishesNothing) {
    open("scan_regions.json");
    struct Case {
        const char* region;
        Values expected;
    };
    const Case cases[] = {
        {"table", {-200, 71, 698, 316}},    // stored
        {"total", {54, 376, 426, 94}},      // three values: defaults
        {"indicator", {-417, 37, 15, 19}},  // texts: defaults
        {"rank_bar", {2000, 0, 182, 0}},    // beyond the boxes: the limit
        {"points_bar", {54, 0, 245, 0}},    // a fraction: truncated
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.region), c.expected) << c.region;
    EXPECT_EQ(recorder_->count(), 0u);
}

TEST_F(ScanRoiDialogTest, EachEditPublishesAllRegionsInTheirOrderAndResetsPublishOnce) {
    open();
    dialog_->spin_boxes("total")[0]->setValue(55);
    ASSERT_EQ(recorder_->count(), 1u);
    const Json payload = recorder_->payloads().front();
    ASSERT_TRUE(payload.is_object());
    std::vector<std::string> keys;
    for (const auto& item : payload.items()) keys.push_back(item.key());
    // These keys are not in alphabetical order, so the check holds only while Json keeps the order
    // of insertion.
    EXPECT_EQ(keys, (std::vector<std::string>{"table", "total", "indicator", "rank_bar", "points_bar"}));
    EXPECT_EQ(payload.at("total"), Json::parse("[55, 376, 426, 94]"));
    // An untouched region is part of the payload as well, with its default values.
    EXPECT_EQ(payload.at("table"), Json::parse("[-218, 71, 698, 316]"));

    for (QSpinBox* box : dialog_->spin_boxes("indicator")) box->setValue(box->value() + 3);
    for (QSpinBox* box : dialog_->spin_boxes("rank_bar")) box->setValue(box->value() + 3);
    // Two regions with four boxes each give eight more events after the first edit, since each
    // changed box publishes by itself.
    ASSERT_EQ(recorder_->count(), 9u);

    QPushButton* reset_indicator = button(QStringLiteral("↺"), QStringLiteral("Reset indicator to default"));
    ASSERT_NE(reset_indicator, nullptr);
    // Four boxes change back here, but only one event may follow: the count goes from 9 to 10. The
    // other region keeps its edits, so rank_bar stays at its defaults plus 3.
    reset_indicator->click();
    ASSERT_EQ(recorder_->count(), 10u);
    EXPECT_EQ(recorder_->payloads().back().at("indicator"), Json::parse("[-417, 37, 15, 19]"));
    EXPECT_EQ(recorder_->payloads().back().at("rank_bar"), Json::parse("[57, 3, 185, 3]"));

    // This also undoes the very first edit, total going from 55 back to 54, again with a single
    // event for all regions.
    button(QStringLiteral("Reset All to Defaults"))->click();
    ASSERT_EQ(recorder_->count(), 11u);
    EXPECT_EQ(recorder_->payloads().back().at("rank_bar"), Json::parse("[54, 0, 182, 0]"));
    EXPECT_EQ(recorder_->payloads().back().at("total"), Json::parse("[54, 376, 426, 94]"));
}

TEST_F(ScanRoiDialogTest, SaveStoresOnlyDifferingRegionsWithoutPublishingOrClosing) {
    log::init(true);
    test::LogCapture log;
    open("scan_regions.json");
    dialog_->show();
    dialog_->reset_all();
    // Taken after the reset, so the event of the reset is part of the baseline and only later ones
    // count below.
    const size_t published = recorder_->count();

    button(QStringLiteral("Save"))->click();
    EXPECT_EQ(stored_overrides(), Json::object());
    EXPECT_TRUE(log.contains("[Vardant.ScanROI] Saved ROI overrides: (all defaults)"));

    dialog_->spin_boxes("rank_bar")[2]->setValue(200);
    button(QStringLiteral("Save"))->click();
    // One changed number, 182 to 200, stores all four values of its region, while regions equal to
    // their defaults are left out.
    EXPECT_EQ(stored_overrides(), Json::parse(R"({"rank_bar": [54, 0, 200, 0]})"));
    EXPECT_TRUE(log.contains(R"([Vardant.ScanROI] Saved ROI overrides: {"rank_bar": [54, 0, 200, 0]})"));
    EXPECT_EQ(recorder_->count(), published + 1);  // the edit only
    EXPECT_TRUE(dialog_->isVisible());

    button(QStringLiteral("Close"))->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(recorder_->count(), published + 1);
}

TEST_F(ScanRoiDialogTest, ALimitShownForAStoredValueIsWhatTheNextSaveStores) {
    open("scan_regions.json");
    // Nothing was edited, so the boxes' own values are written back: rank_bar at the limit of 2000
    // and points_bar without its fraction. The regions total and indicator showed defaults and are
    // therefore not stored.
    dialog_->save();
    EXPECT_EQ(stored_overrides(),
              Json::parse(R"({"table": [-200, 71, 698, 316], "rank_bar": [2000, 0, 182, 0],
                              "points_bar": [54, 0, 245, 0]})"));
}

TEST_F(ScanRoiDialogTest, AFailedWriteStillChangesTheLiveSettings) {
    // Has to come before open(), which hands the pointer to the dialog.
    ops_ = std::make_unique<test::FakeConfigFileOps>(test::FakeConfigFileOps::Failure::rename);
    open();
    dialog_->spin_boxes("table")[1]->setValue(80);
    dialog_->save();
    // Asks the live configuration instead of the file, because the failing rename concerns only
    // the write to disk.
    EXPECT_EQ(shell_->config().scan_roi_overrides(), Json::parse(R"({"table": [-218, 80, 698, 316]})"));
}

TEST_F(ScanRoiDialogTest, ShowsItsFixedTexts) {
    open();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("Scan ROI Configuration"));
    QStringList labels;
    for (auto* label : dialog_->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Pixel offsets from SKILLS template (68×20)")));
    EXPECT_NE(button(QStringLiteral("↺"), QStringLiteral("Reset total to default")), nullptr);
}

}  // namespace
}  // namespace vardant
