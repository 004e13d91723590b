// The real program under a real X server: the Skills button builds the page,
// whose load reads the public reference data once and, signed out, nothing
// of the account.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/windowed_program.h"

namespace vardant::test {
namespace {

using SkillsPageE2e = WindowedProgram;

TEST_F(SkillsPageE2e, TheSkillsButtonLoadsTheReferenceDataOnce) {
    // The screen reader's reference skills and ranks, with three professions over them.
    TempDir fixtures{"vardant-skills-e2e"};
    fs::create_directories(fixtures.path() / "pub");
    for (const char* name : {"skills.json", "skill_ranks.json"}) {
        fs::copy_file(fixture_path("ocr/service/pub") / name, fixtures.path() / "pub" / name);
    }
    fs::copy_file(fixture_path("skills/e2e/pub/professions.json"), fixtures.path() / "pub" / "professions.json");
    fake::FakeService fake(fake::FakeServiceOptions{fixtures.path(), true});
    fake.start();
    std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                          << R"(", "database_path": ")" << db.string() << R"(", "vardant_base_url": ")"
                          << fake.site_base() << R"(", "api_base_url": ")" << fake.public_base()
                          << R"(", "tos_accepted_version": "1.0"})";
    // A package folder of its own: the program keeps its data cache beside
    // itself, and a cache of an earlier run would answer instead of the service.
    const fs::path package = temp.path() / "package";
    fs::create_directories(package / "data");
    try {
        fs::create_hard_link(vardant_binary(), package / "vardant");
    } catch (const fs::filesystem_error&) {
        fs::copy_file(vardant_binary(), package / "vardant");
    }
    fs::create_directory_symlink(vardant_binary().parent_path() / "assets", package / "assets");
    fs::copy_file(vardant_binary().parent_path() / "data" / "changelog.json", package / "data" / "changelog.json");
    auto program = std::make_unique<ProcessRunner>(
        ProcessOptions{package / "vardant", {"--config", config.string(), "--verbose"}, env(), {}});
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;

    click(410 + 24, 190 + 200);
    EXPECT_TRUE(program->wait_for_stdout("[Vardant.SkillSync] Metadata refreshed: 40 skills, 3 professions"));
    EXPECT_TRUE(wait_until([&] { return fake.requests_to("GET", "/pub/enumerations/Skill%20Ranks").size() == 1; }));
    EXPECT_EQ(fake.requests_to("GET", "/pub/skills").size(), 1u);
    EXPECT_EQ(fake.requests_to("GET", "/pub/professions").size(), 1u);
    EXPECT_TRUE(fake.requests_to("GET", "/api/tools/skills").empty());
    // The page's card face, where the grid starts.
    EXPECT_NE(colour_box(410 + 48, 190 + 100, 400, 300, "#333333"), "none");
    if (const char* shots = std::getenv("VARDANT_SCREENSHOT_DIR")) {
        fs::copy_file(grab(), fs::path(shots) / "skills_page_e2e.png", fs::copy_options::overwrite_existing);
    }

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(0));
    fake.stop();
}

}  // namespace
}  // namespace vardant::test
