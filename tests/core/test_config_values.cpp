// The record's defaults, its checks and the site address built on it.
#include <string>
#include <vector>

#include "tests/core/config_test_fixture.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

TEST_F(ConfigTest, DefaultsTakeChatLogFromHome) {
    const AppConfigValues defaults = DEFAULTS();
    EXPECT_EQ(defaults.chat_log_path, (home() / "Documents/Entropia Universe/chat.log").string());
    EXPECT_EQ(defaults.database_path, "./data/vardant_client.db");
    EXPECT_EQ(AppConfig().snapshot(), defaults);
    EXPECT_EQ(CONFIG_KEY_COUNT, 62u);
}

struct ValidationCase {
    double opacity;
    int64_t poll_interval_ms;
    double confidence;
    std::vector<std::string> warnings;  // after the chat log's, which every case has
};

TEST_F(ConfigTest, ValidationChecksBoundsInOrder) {
    const std::vector<ValidationCase> cases = {
        {0.0, 100, 0.0, {}},
        {1.0, 100, 1.0, {}},
        {1.5, 500, 0.7, {"overlay_opacity must be 0.0-1.0, got 1.5"}},
        {-0.0001, 500, 0.7, {"overlay_opacity must be 0.0-1.0, got -0.0001"}},
        {0.85, 99, 0.7, {"poll_interval_ms must be >= 100, got 99"}},
        {0.85,
         -50,
         1.0000001,
         {"poll_interval_ms must be >= 100, got -50",
          "ocr_confidence_threshold must be 0.0-1.0, got 1.0000001"}},
        {2.0,
         0,
         -1.0,
         {"overlay_opacity must be 0.0-1.0, got 2.0", "poll_interval_ms must be >= 100, got 0",
          "ocr_confidence_threshold must be 0.0-1.0, got -1.0"}},
    };
    for (const auto& c : cases) {
        AppConfigValues values = DEFAULTS();
        values.overlay_opacity = c.opacity;
        values.poll_interval_ms = c.poll_interval_ms;
        values.ocr_confidence_threshold = c.confidence;
        std::vector<std::string> expected = {"chat_log_path does not exist: " + values.chat_log_path};
        expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        EXPECT_EQ(validate_config(values), expected);
    }
}

TEST_F(ConfigTest, ValidationOfChatLogPath) {
    AppConfigValues values = DEFAULTS();
    values.chat_log_path = "";
    EXPECT_EQ(validate_config(values), std::vector<std::string>{"chat_log_path is not set"});

    values.chat_log_path = (home() / "chat.log").string();
    write_file(values.chat_log_path, "");
    EXPECT_TRUE(validate_config(values).empty());
}

TEST_F(ConfigTest, SiteBaseUrlHasNoTrailingSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://example.test", "https://example.test"},
        {"https://example.test/", "https://example.test"},
        {"https://example.test/base//", "https://example.test/base"},
        {"", ""},
    };
    for (const auto& [stored, expected] : cases) {
        AppConfig config;
        config.set_vardant_base_url(stored);
        EXPECT_EQ(site_base_url(config), expected) << stored;
    }
}

}  // namespace
}  // namespace vardant::test
