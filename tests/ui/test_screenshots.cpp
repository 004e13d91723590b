// The screenshot tool end to end: every shot of the shell is written, readable,
// of the window's size, and shows the frame where a person expects it.
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vardant {
namespace {

// Starts the tool whose path the environment variable gives and returns its exit status and
// output, passing on a duration of 120 seconds.
test::ProcessResult run_tool(std::vector<std::string> args) {
    return test::run_process({test::env_path("VARDANT_SCREENSHOTS"), std::move(args), {}, {}},
                             std::chrono::seconds(120));
}

TEST(Screenshots, WritesEveryShotOfTheShell) {
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const char* pages[] = {"dashboard", "wiki",      "maps",     "skills",
                           "loadout",   "inventory", "exchange", "settings"};
    std::vector<std::string> names;
    // The index is part of the shot's name, as in "main-0-dashboard", so the order of the pages
    // above has to match the tool's numbering.
    for (int i = 0; i < 8; ++i) names.push_back("main-" + std::to_string(i) + "-" + pages[i]);
    names.insert(names.end(), {"main-badges", "search-popup", "search-popup-empty", "dialog-scan-roi",
                               "notification-center", "notification-rules", "dialog-rule-edit"});
    // The shell's shots only: each subsystem's shots have a test of their own.
    std::string only;
    // Joins the names with commas and without a leading one: "main-0-dashboard,main-1-wiki" and so
    // on.
    for (const std::string& name : names) only += (only.empty() ? "" : ",") + name;
    const test::ProcessResult result =
        run_tool({out.string(), "--fixtures", (test::fixtures_dir() / "ui" / "service").string(), "--clock",
                  "2024-01-01T00:00:00Z", "--only", only});
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;

    for (const std::string& name : names) {
        const std::filesystem::path file = out / (name + ".png");
        // The line break belongs to the searched text, so the reported path must end exactly at
        // ".png".
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        const QImage image(QString::fromStdString(file.string()));
        ASSERT_FALSE(image.isNull()) << name;
        // rfind with position 0 is a prefix test. It also matches "main-badges", so nine shots
        // have their size checked here.
        if (name.rfind("main-", 0) == 0) {
            EXPECT_EQ(image.size(), QSize(1100, 700)) << name;
        }
    }
    const QImage panel((out / "notification-center.png").c_str());
    EXPECT_EQ(panel.size(), QSize(1100, 700));
    EXPECT_EQ(test::hex_at(panel, 48, 300), "#555555");  // the panel's left frame
    const QImage dashboard((out / "main-0-dashboard.png").c_str());
    EXPECT_EQ(test::hex_at(dashboard, 200, 10), "#1a1a1a");
    // On the left edge the accent colour is expected at y 56 for the first page and at y 104, 48
    // pixels lower, for the second.
    EXPECT_EQ(test::hex_at(dashboard, 1, 56), "#60b0ff");
    const QImage wiki((out / "main-1-wiki.png").c_str());
    EXPECT_EQ(test::hex_at(wiki, 1, 104), "#60b0ff");
}

TEST(Screenshots, RefusesWhatItCannotDo) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    test::TempDir temp;
    const std::string out = (temp.path() / "shots").string();
    // Each case needs at least three arguments, because the failure message below prints the
    // third. The second case names 30 February, a well-formed date that does not exist, and both
    // must end with status 2 and without a dashboard shot.
    const Case cases[] = {
        {{out, "--only", "no-such-shot"}, 2},
        {{out, "--clock", "2024-02-30T00:00:00Z"}, 2},
    };
    for (const Case& c : cases) {
        const test::ProcessResult result = run_tool(c.args);
        EXPECT_EQ(result.exit_status, c.status) << c.args[2];
        EXPECT_FALSE(std::filesystem::exists(temp.path() / "shots" / "main-0-dashboard.png"));
    }
    // Uses the same folder as the refused runs. The dashboard must still be missing afterwards,
    // which shows that a valid selection writes the named shot and does not add the first one.
    const test::ProcessResult only = run_tool({out, "--only", "main-1-wiki"});
    EXPECT_EQ(only.exit_status, 0) << only.err;
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "shots" / "main-1-wiki.png"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "shots" / "main-0-dashboard.png"));

    const test::ProcessResult list = run_tool({"--list"});
    EXPECT_EQ(list.exit_status, 0);
    // Another prefix test: the list has to begin with this complete line.
    EXPECT_EQ(list.out.rfind("main-0-dashboard\n", 0), 0u);
}

TEST(Screenshots, WritesTheStartUpDialogs) {
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const test::ProcessResult result =
        run_tool({out.string(), "--only",
                  "dialog-terms,splash,dialog-update,dialog-update-progress,dialog-changelog"});
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    struct Case {
        const char* name;
        QSize size;
    };
    // The splash is left out of this loop because its size and background differ; it has its own
    // checks below.
    for (const Case& c : {Case{"dialog-terms", {580, 540}}, Case{"dialog-update", {560, 500}},
                          Case{"dialog-update-progress", {560, 500}}, Case{"dialog-changelog", {560, 500}}}) {
        const QImage image((out / (std::string(c.name) + ".png")).c_str());
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        EXPECT_EQ(test::hex_at(image, 10, 10), "#333333") << c.name;
    }
    const QImage splash((out / "splash.png").c_str());
    ASSERT_FALSE(splash.isNull());
    EXPECT_EQ(splash.size(), QSize(400, 500));
    // The corner must be fully transparent, whereas the point at 12,250 already shows the dark
    // background.
    EXPECT_EQ(qAlpha(splash.pixel(0, 0)), 0);
    EXPECT_EQ(test::hex_at(splash, 12, 250), "#222222");
    // Counts accent pixels in a column one pixel wide at x 70 over the full height, so at least 36
    // rows must have that colour there.
    EXPECT_GE(test::count_color(splash, QRect(70, 0, 1, 500), QColor("#60b0ff")), 36);  // the login button
}

}  // namespace
}  // namespace vardant
