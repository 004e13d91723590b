// The record's defaults, its checks and the site address built on it.
#include <optional>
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
    // A configuration built without a file must hold the same values as the defaults record, so
    // the two cannot drift apart.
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
    // The bounds themselves are allowed: 0.0, 1.0 and 100 give no warning, while 99 does. Each bad
    // value adds its own warning, in the order opacity, interval, confidence, so the last case
    // gives all three. The texts show a whole real with its decimal, as 2.0, and do not round
    // 1.0000001 to 1.0.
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
        // The default chat log is not there in the test's home, so its warning comes first. The
        // path is taken from the record because it changes with HOME.
        std::vector<std::string> expected = {"chat_log_path does not exist: " + values.chat_log_path};
        expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
        EXPECT_EQ(validate_config(values), expected);
    }
}

TEST_F(ConfigTest, ValidationOfChatLogPath) {
    AppConfigValues values = DEFAULTS();
    // An empty path has a message of its own instead of being reported as a file that does not
    // exist.
    values.chat_log_path = "";
    EXPECT_EQ(validate_config(values), std::vector<std::string>{"chat_log_path is not set"});

    values.chat_log_path = (home() / "chat.log").string();
    // Existence is all that is checked: a chat log of zero bytes gives no warning.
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

TEST(ConfigPositionTest, OnlyPairKeysAnswerToTheirName) {
    struct Case {
        const char* key;
        std::optional<config_types::IntPair> held;
    };
    AppConfig config;
    // The optional pair is given a value first, so that the missing answer for its name below
    // comes from its type and not from its being unset.
    config.set_main_window_screen_center(config_types::IntPair{3, 4});
    const std::vector<Case> cases = {
        {"confirm_overlay_position", config_types::IntPair{100, 200}},
        {"society_overlay_position", config_types::IntPair{450, 50}},
        {"exchange_overlay_size", config_types::IntPair{700, 500}},
        {"main_window_screen_center", std::nullopt},  // an optional pair is no position
        {"overlay_opacity", std::nullopt},
        {"no_such_key", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config.position_of(c.key), c.held) << c.key;
        // Setting must agree with reading: it returns true exactly for the keys that had a
        // position, and false for an optional pair, a number, an unknown name or an empty one.
        EXPECT_EQ(config.set_position(c.key, {7, -8}), c.held.has_value()) << c.key;
        if (c.held) {
            EXPECT_EQ(config.position_of(c.key), (config_types::IntPair{7, -8})) << c.key;
        }
    }
    // The typed getters must see what was written by name. The last check shows that the refused
    // write of {7, -8} left the optional pair at {3, 4}.
    EXPECT_EQ(config.confirm_overlay_position(), (config_types::IntPair{7, -8}));
    EXPECT_EQ(config.search_overlay_position(), (config_types::IntPair{50, 50})) << "other keys untouched";
    EXPECT_EQ(config.main_window_screen_center(), (config_types::IntPair{3, 4}));
}

}  // namespace
}  // namespace vardant::test
