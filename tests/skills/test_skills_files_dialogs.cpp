// Exporting and loading skill files through the Scanning tab's buttons, with
// the dialogs answered from a script.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <atomic>

#include "client/platform/file_system.h"
#include "client/ui/pages/skills/scanning_tab.h"
#include "tests/skills/skills_page_harness.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

using fake::Fault;

// Clicks the Scanning tab's export and import buttons while a script answers the dialogs, so a
// test must queue its path and box answer before the click. It then checks the recorded dialogs,
// the bytes on disk, the manager's held values and the uploads at the fake service. Loading the
// page includes waiting for the account sync, because the starting values, Agility 30.5 and Aim
// 1234.9, come from there. Boxes can be checked as soon as the click returns, but uploads arrive
// later and have to be waited for.
class SkillFileDialogs : public ::testing::Test {
protected:
    ui::ScanningTab& tab() { return *h.page->scanning_tab_; }
    void load_page() {
        h.make_page();
        ASSERT_TRUE(h.wait_loaded());
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.page->manager_->is_synced(); }));
    }

    SkillsPageHarness h;
    TempDir dir{"vardant-skill-files"};
};

TEST_F(SkillFileDialogs, ExportWithoutValuesSaysSoAndAsksForNoFile) {
    // Nothing waits for a sync here, since the manager must hold no values when the button is
    // clicked.
    h.make_page(std::chrono::hours(1));
    tab().export_button_->click();
    EXPECT_TRUE(h.dialogs.calls().empty());
    ASSERT_EQ(h.dialogs.boxes().size(), 1u);
    EXPECT_EQ(h.dialogs.boxes()[0],
              (BoxCall{"information", "Export Skills", "No skill data to export.", QMessageBox::Ok}));
}

TEST_F(SkillFileDialogs, ExportWritesTheFormatOfTheChosenName) {
    load_page();
    h.dialogs.queue(dir.path() / "out.CSV");
    tab().export_button_->click();
    EXPECT_EQ(h.dialogs.calls().back(),
              (DialogCall{"save_file", "Export Skills",
                          "CSV files (*.csv);;TSV files (*.tsv);;JSON files (*.json);;All files (*)"}));
    EXPECT_EQ(h.dialogs.suggested_names().back(), "skills");
    EXPECT_EQ(h.dialogs.boxes().back().text, "Exported 2 skills to out.CSV");
    // Rows come out in name order with \r\n endings, and the upper-case extension still selects
    // CSV.
    EXPECT_EQ(platform::read_file_bytes(dir.path() / "out.CSV"),
              "Skill,Value\r\nAgility,30.5\r\nAim,1234.9\r\n");

    // The parent folder does not exist, so the write fails and must end in an error box.
    h.dialogs.queue(dir.path() / "missing" / "out.json");
    tab().export_button_->click();
    EXPECT_EQ(h.dialogs.boxes().back().kind, "critical");
    EXPECT_EQ(h.dialogs.boxes().back().title, "Export Failed");

    // An empty answer stands for a cancelled file dialog. The box count is taken before the click
    // to show that cancelling is silent.
    h.dialogs.queue(std::nullopt);
    std::size_t boxes = h.dialogs.boxes().size();
    tab().export_button_->click();
    EXPECT_EQ(h.dialogs.boxes().size(), boxes);
}

TEST_F(SkillFileDialogs, ImportAsksFirstAndUploadsATrackedVersion) {
    load_page();
    // The file name and one skill name contain markup, which the box and the card must show
    // literally.
    auto path = dir.path() / "<i>x.csv";
    platform::write_file_atomically(path, "Skill,Value\nAim,1300\n<b>x</b>,7\n");

    h.dialogs.queue(path);
    h.dialogs.queue_box(QMessageBox::No);
    tab().import_button_->click();
    EXPECT_EQ(
        h.dialogs.boxes().back(),
        (BoxCall{"question", "Import Skills",
                 "Import 2 skills from <i>x.csv?\n\nThis will overwrite current values for matching skills.",
                 QMessageBox::Yes | QMessageBox::No}));
    // Answering No comes after the file has been parsed, since the question states the count, but
    // before anything is applied or sent.
    EXPECT_EQ(h.page->manager_->get_skill_value("Aim"), 1234.9);
    EXPECT_TRUE(h.service.uploads().empty());

    h.dialogs.queue(path);
    h.dialogs.queue_box(QMessageBox::Yes);
    tab().import_button_->click();
    EXPECT_EQ(h.dialogs.boxes().back().text, "Imported 2 skills from <i>x.csv");
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.service.uploads().size() == 1; }));
    Json upload = h.service.uploads()[0];
    EXPECT_EQ(upload["trackImport"], true);
    // Agility is not in the file but is still sent, because an import overwrites matching skills
    // and then uploads the whole held map.
    EXPECT_EQ(upload["skills"], Json::parse(R"({"<b>x</b>": 7.0, "Agility": 30.5, "Aim": 1300.0})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.card("<b>x</b>")->points_label_->text() == "7.00"; }));
}

TEST_F(SkillFileDialogs, ImportFailuresShowTheirTexts) {
    load_page();
    struct Case {
        const char* name;
        const char* content;
        const char* kind;
        const char* title;
        const char* text;
    } cases[] = {
        {"one.csv", "Skill\nAim\n", "critical", "Import Failed",
         "Invalid file format:\nFile must have at least two columns (Skill, Value)"},
        {"nan.csv", "Skill,Value\nAim,nan\n", "critical", "Import Failed",
         "Invalid file format:\nValue \"nan\" is not a number"},
        {"flag.json", "{\"Aim\": true}", "critical", "Import Failed",
         "Value of \"Aim\" is neither a number nor a text"},
        {"blank.csv", "Skill,Value\nAim,\n", "warning", "Import Skills", "No valid skills found in file."},
    };
    for (const auto& c : cases) {
        platform::write_file_atomically(dir.path() / c.name, c.content);
        // Only a path is queued, with no box answer, because these files must be turned down
        // before the overwrite question.
        h.dialogs.queue(dir.path() / c.name);
        tab().import_button_->click();
        EXPECT_EQ(h.dialogs.boxes().back().kind, c.kind) << c.name;
        EXPECT_EQ(h.dialogs.boxes().back().title, c.title) << c.name;
        EXPECT_EQ(h.dialogs.boxes().back().text, c.text) << c.name;
    }
    EXPECT_EQ(h.page->manager_->get_skill_value("Aim"), 1234.9);
    EXPECT_TRUE(h.service.uploads().empty());
}

TEST_F(SkillFileDialogs, TheUploadOfALoadedFileLeavesTheWindowAnswering) {
    load_page();
    auto path = dir.path() / "f.csv";
    platform::write_file_atomically(path, "Skill,Value\nAim,1300\n");
    // Atomic because the service's observer can set it from another thread while the window's
    // thread reads it.
    std::atomic<bool> put_answered{false};
    h.service.fake.set_request_observer([&](const fake::RecordedRequest& request, int) {
        if (request.method == "PUT") put_answered = true;
    });
    // The two-second delay separates the outcomes: if the click blocked on the upload, the timer
    // could not fire until the PUT had been dealt with.
    h.service.fake.add_fault(Fault::delayed("PUT", "/api/tools/skills", std::chrono::seconds(2)));
    bool timer_fired = false;
    // Starts as true so that only a timer callback that really ran before the PUT was observed can
    // make the check pass.
    bool answered_when_fired = true;
    h.dialogs.queue(path);
    h.dialogs.queue_box(QMessageBox::Yes);
    h.dialogs.set_box_hook([&](const BoxCall& box) {
        // Later boxes, such as the import result, must not start another timer.
        if (box.kind != "question") return;
        // A zero-delay timer runs when the event loop next gets control, which makes it a probe
        // for whether the window still responds.
        QTimer::singleShot(0, [&] {
            timer_fired = true;
            answered_when_fired = put_answered;
        });
    });
    tab().import_button_->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer_fired; }));
    EXPECT_FALSE(answered_when_fired);
    // The observer writes to a local variable, so the PUT is awaited and the observer removed
    // before that variable goes out of scope.
    ASSERT_TRUE(QTest::qWaitFor([&] { return put_answered.load(); }));
    h.service.fake.set_request_observer(nullptr);
}

}  // namespace
}  // namespace vardant::test
