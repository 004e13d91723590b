// Saving the settings file: exact format, backup, failures at each step.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/core/config_test_fixture.h"
#include "tests/support/fake_config_file_ops.h"

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

using Failure = FakeConfigFileOps::Failure;

// Works from left to right and goes on searching behind the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty: find
// would then match at every position and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The golden file names the placeholder addresses; a build may set its own.
std::string golden_default_save() {
    std::string text = read_file(ConfigTest::fixture("default_save.json"));
    // The quotes belong to the searched text, so only a whole JSON string is replaced, not an
    // address that merely begins the same way. The build's address goes in without JSON escaping.
    text =
        replace_all(text, "\"https://vardant.invalid\"", std::string("\"") + VARDANT_DEFAULT_SITE_URL + "\"");
    return replace_all(text, "\"https://api.vardant.invalid\"",
                       std::string("\"") + VARDANT_DEFAULT_DATA_API_URL + "\"");
}

TEST_F(ConfigTest, DefaultSaveMatchesGoldenFile) {
    // The default chat log path is built from HOME, so the golden file can match only with a fixed
    // one, set before the configuration is loaded.
    setenv("HOME", "/home/tester", 1);  // restored by the fixture's ScopedHome
    const AppConfig config(load_config(config_path()));
    save_config(config, config_path());

    const std::string saved = read_file(config_path());
    EXPECT_EQ(saved, golden_default_save());
    // Stops the test here if nothing was saved, because back() on an empty string is undefined.
    // The check after it says that the file ends without a line break.
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), '}');
}

TEST_F(ConfigTest, FirstSaveMakesNoBackupAndLaterSavesKeepThePrevious) {
    AppConfig config(load_config(config_path()));
    save_config(config, config_path());
    EXPECT_TRUE(fs::exists(config_path()));
    EXPECT_FALSE(fs::exists(backup_path()));

    const std::string first = read_file(config_path());
    // Moving the file an hour into the past lets the check below tell a backup that kept its time
    // from one stamped with the time of the copy.
    const auto first_time = fs::last_write_time(config_path()) - std::chrono::hours(1);
    fs::last_write_time(config_path(), first_time);
    config.set_hotkey_ocr_scan("F12");
    save_config(config, config_path());

    EXPECT_EQ(read_file(backup_path()), first);
    EXPECT_EQ(fs::last_write_time(backup_path()), first_time);
    EXPECT_EQ(load_config(config_path()).hotkey_ocr_scan, "F12");
    EXPECT_FALSE(fs::exists(temporary_path()));
}

TEST_F(ConfigTest, EmptyFileIsNotBackedUp) {
    install("empty.json", config_path());
    // The backup is the one good copy in this state. Saving over an empty file must leave it
    // alone, or the last usable settings would be lost.
    install("backup_good.json", backup_path());
    save_config(AppConfig(), config_path());
    EXPECT_EQ(read_file(backup_path()), read_file(fixture("backup_good.json")));
}

TEST_F(ConfigTest, CorruptFileWithoutBackupIsBackedUpBeforeTheNewFile) {
    install("corrupt.json", config_path());
    const AppConfig config(load_config(config_path()));
    // With no backup to fall back on, loading "{" yields the defaults. The save still copies the
    // unreadable text to the backup first, so what the user had is not lost when the new file
    // takes its place.
    EXPECT_EQ(config.snapshot(), loaded_defaults());
    save_config(config, config_path());
    EXPECT_EQ(read_file(backup_path()), "{");
    EXPECT_EQ(load_config(config_path()), loaded_defaults());
}

// Saves write all 62 keys in the golden file's order, whatever the file read held.
TEST_F(ConfigTest, SaveWritesEveryKeyInOrderAndDropsUnknownOnes) {
    const auto keys_of = [](const std::string& text) {
        const Json object = Json::parse(text);
        std::vector<std::string> keys;
        for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
        return keys;
    };
    // The golden file is used as it stands, without replacing the addresses, because only the keys
    // are compared. As the keys are held in vectors, their order counts as well as their names.
    const auto golden_keys = keys_of(read_file(fixture("default_save.json")));
    ASSERT_EQ(golden_keys.size(), 62u);

    for (const char* name : {"opacity_1_5.json", "unknown_key.json", "overlay_position.json"}) {
        SCOPED_TRACE(name);
        install(name, config_path());
        save_config(AppConfig(load_config(config_path())), config_path());
        EXPECT_EQ(keys_of(read_file(config_path())), golden_keys);
    }
}

TEST_F(ConfigTest, SavedValuesTakeTheFileFormat) {
    install("non_ascii_path.json", config_path());
    AppConfig config(load_config(config_path()));
    config.update([](AppConfigValues& v) {
        v.overlay_opacity = 1.0;  // a whole real stays a real
        v.main_window_screen_center = config_types::IntPair{-5, 7};
        v.trade_chat_ignore_list = {"a\"b"};
    });
    save_config(config, config_path());

    const std::string saved = read_file(config_path());
    // The expected pieces include indentation and line breaks, so the layout is checked too: two
    // spaces for a key, four for a list element. Non-ASCII text is escaped, and a character above
    // U+FFFF takes two escapes: U+1F600 less 0x10000 is 0xF600, whose upper and lower ten bits
    // give d83d and de00.
    for (const char* line :
         {"  \"chat_log_path\": \"/tmp/Caf\\u00e9 \\ud83d\\ude00/chat.log\",\n",
          "  \"overlay_opacity\": 1.0,\n", "  \"main_window_screen_center\": [\n    -5,\n    7\n  ],\n",
          "  \"trade_chat_ignore_list\": [\n    \"a\\\"b\"\n  ],\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(load_config(config_path()), config.snapshot());
}

// One step that is made to fail, the reason expected in the log, and the file operations expected
// in the journal, in order.
struct FailureCase {
    Failure failure;
    const char* reason;
    std::vector<std::string> calls;
};

class ConfigSaveFailure : public ConfigTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigSaveFailure, LeavesPreviousFileAndNoTemporary) {
    const FailureCase& c = GetParam();
    install("unknown_key.json", config_path());
    const std::string before = read_file(config_path());
    AppConfig config;
    // Drops what was logged during the preparation, so that the comparison at the end sees the
    // lines of the save alone.
    clear_log();

    FakeConfigFileOps ops(c.failure);
    save_config(config, config_path(), ops);

    EXPECT_EQ(read_file(config_path()), before);
    EXPECT_FALSE(fs::exists(temporary_path()));
    EXPECT_EQ(ops.journal(), c.calls);
    expect_config_lines({std::string("[Vardant.Config] Failed to save config: ") + c.reason});
}

// A failed copy comes before there is a temporary file, so nothing has to be removed; the later
// failures all end with "remove". Syncing has no journal entry of its own: its calls equal those
// of a failed write, and only the reason tells the two apart.
INSTANTIATE_TEST_SUITE_P(
    Steps, ConfigSaveFailure,
    ::testing::Values(
        FailureCase{Failure::copy, "cannot copy: Input/output error", {"copy"}},
        FailureCase{Failure::write, "cannot write: No space left on device", {"copy", "write", "remove"}},
        FailureCase{Failure::sync, "cannot sync: Input/output error", {"copy", "write", "remove"}},
        FailureCase{Failure::rename,
                    "cannot rename: Invalid cross-device link",
                    {"copy", "write", "rename", "remove"}}));

TEST_F(ConfigTest, FailureToRemoveTemporaryIsIgnored) {
    install("unknown_key.json", config_path());
    const std::string before = read_file(config_path());
    // Both the rename and the clean-up after it fail. The log must still hold one line, with the
    // reason for the failed save and not that of the failed removal.
    FakeConfigFileOps ops(Failure::rename, Failure::remove);
    save_config(AppConfig(), config_path(), ops);

    EXPECT_EQ(read_file(config_path()), before);
    EXPECT_EQ(ops.journal(), (std::vector<std::string>{"copy", "write", "rename", "remove"}));
    expect_config_lines({"[Vardant.Config] Failed to save config: cannot rename: Invalid cross-device link"});
}

TEST_F(ConfigTest, SaveIntoMissingFolderFailsQuietly) {
    const AppConfig config;
    // The parent folder does not exist, and the save is expected neither to create it nor to
    // throw, but to log one line.
    const fs::path path = config_path().parent_path() / "missing" / "c.json";
    save_config(config, path);
    EXPECT_FALSE(fs::exists(path));
    expect_config_lines({"[Vardant.Config] Failed to save config: cannot open ..."});
}

}  // namespace
}  // namespace vardant::test
