// Loading the settings file: fixtures, backups, older files, wrongly typed values.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/config_test_fixture.h"

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

using Change = std::function<void(AppConfigValues&, const fs::path& home)>;

// Leaves the record alone, for cases that expect just what loading without a settings file gives.
const Change kNoChange = [](AppConfigValues&, const fs::path&) {};

// One load: which fixtures lie on disk beforehand, how the result differs from the defaults and
// which lines the log must show. In the lines, {P} stands for the settings path and {B} for the
// backup path.
struct FixtureCase {
    const char* file;    // fixture copied to the settings path; "" for no file
    const char* backup;  // fixture copied to the backup path; "" for none
    Change change;       // from the loaded defaults to the expected record
    std::vector<std::string> lines;
};

// GoogleTest finds this through the argument's type and uses it to show the parameter; without it
// the struct would appear as raw bytes. It has to stay in the namespace of FixtureCase to be
// found.
void PrintTo(const FixtureCase& c, std::ostream* out) {
    *out << "file '" << c.file << "' backup '" << c.backup << "'";
}

class ConfigLoadFixtures : public ConfigTest, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(ConfigLoadFixtures, GivesValuesAndExactMessages) {
    const FixtureCase& c = GetParam();
    if (*c.file) install(c.file, config_path());
    if (*c.backup) install(c.backup, backup_path());

    // The starting record is what loading gives with no settings file, as the first case confirms,
    // so a case spells out only the fields that its file changes.
    AppConfigValues expected = loaded_defaults();
    c.change(expected, home());
    EXPECT_EQ(load_config(config_path()), expected);
    expect_config_lines(c.lines);
}

// In the cases below the messages come in this order: the read failure, the kept copy, then the
// restoring or the fall back to defaults, and last the warnings about the values in use.
const std::string kParseFailure = "[Vardant.Config] Failed to read {P}: [json.exception.parse_error.101] ...";
const std::string kUnreadable = "[Vardant.Config] Config and backup both unreadable, using defaults";
const std::string kRestoring = "[Vardant.Config] Config corrupted, restoring from backup";
const std::string kKept = "[Vardant.Config] Unreadable settings file kept as {P}.unreadable";

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigLoadFixtures,
    ::testing::Values(FixtureCase{"", "", kNoChange, {kNoChatLog}},
                      // A backup without a settings file is not consulted.
                      FixtureCase{"", "backup_good.json", kNoChange, {kNoChatLog}},
                      FixtureCase{"opacity_1_5.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) { v.overlay_opacity = 1.5; },
                                  {kNoChatLog + "; overlay_opacity must be 0.0-1.0, got 1.5"}},
                      FixtureCase{"opacity_0_0.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) { v.overlay_opacity = 0.0; },
                                  {kNoChatLog}},
                      FixtureCase{"opacity_1_0.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) { v.overlay_opacity = 1.0; },
                                  {kNoChatLog}},
                      FixtureCase{"unknown_key.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) { v.hotkey_ocr_scan = "F8"; },
                                  {kNoChatLog}},
                      FixtureCase{
                          "corrupt.json", "", kNoChange, {kParseFailure, kKept, kUnreadable, kNoChatLog}},
                      FixtureCase{"empty.json", "", kNoChange, {kParseFailure, kUnreadable, kNoChatLog}},
                      FixtureCase{"not_object.json",
                                  "",
                                  kNoChange,
                                  {"[Vardant.Config] Config file {P} is not a JSON object", kKept,
                                   kUnreadable, kNoChatLog}},
                      FixtureCase{"corrupt.json",
                                  "backup_good.json",
                                  [](AppConfigValues& v, const fs::path&) {
                                      // These are the values of backup_good.json; a test below
                                      // relies on the 250 as the sign that the backup was used.
                                      v.poll_interval_ms = 250;
                                      v.hotkey_ocr_scan = "F9";
                                  },
                                  {kParseFailure, kKept, kRestoring, kNoChatLog}},
                      FixtureCase{"corrupt.json",
                                  "corrupt.json",
                                  kNoChange,
                                  {kParseFailure, kKept, kRestoring,
                                   "[Vardant.Config] Failed to read {B}: ...", kUnreadable, kNoChatLog}},
                      FixtureCase{"overlay_position.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) {
                                      // The single overlay_position of an older file fills both
                                      // positions.
                                      v.hunt_overlay_position = {10, 20};
                                      v.progress_overlay_position = {10, 20};
                                  },
                                  {kNoChatLog}},
                      FixtureCase{"overlay_position_partly_newer.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) {
                                      // The two positions come out different here, so the old pair
                                      // must not be laid over both keys regardless of what else
                                      // the file holds.
                                      v.hunt_overlay_position = {10, 20};
                                      v.progress_overlay_position = {30, 40};
                                  },
                                  {kNoChatLog}},
                      FixtureCase{"non_ascii_path.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) {
                                      // The accent and the emoji have to come through intact, in
                                      // the value as well as in the warning, which prints them as
                                      // they are and not as escapes.
                                      v.chat_log_path = "/tmp/Caf\u00e9 \U0001F600/chat.log";
                                  },
                                  {"[Vardant.Config] Warnings: chat_log_path does not exist: "
                                   "/tmp/Caf\u00e9 \U0001F600/chat.log"}},
                      FixtureCase{"poll_interval_99.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) { v.poll_interval_ms = 99; },
                                  {kNoChatLog + "; poll_interval_ms must be >= 100, got 99"}},
                      FixtureCase{"poll_interval_100.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path&) { v.poll_interval_ms = 100; },
                                  {kNoChatLog}},
                      FixtureCase{"null_position.json",
                                  "",
                                  kNoChange,
                                  {"[Vardant.Config] Config key search_overlay_position has a value "
                                   "of the wrong type, using its "
                                   "default",
                                   kNoChatLog}},
                      FixtureCase{"hand_formatted.json",
                                  "",
                                  [](AppConfigValues& v, const fs::path& home) {
                                      v.hotkey_ocr_scan = "F10";
                                      v.loot_blacklist = {"Shrapnel", "Animal Oil Residue"};
                                      v.mob_name_region = config_types::IntQuad{1, 2, 3, 4};
                                      // The expected path depends on the home folder of this run,
                                      // which is why a Change receives it.
                                      v.js_utils_path = (home / "scripts/js").string();
                                      v.overlay_enabled = false;
                                  },
                                  {kNoChatLog}}));

TEST_F(ConfigTest, LoadingCreatesNoFile) {
    load_config(config_path());
    EXPECT_FALSE(fs::exists(config_path()));
    EXPECT_FALSE(fs::exists(backup_path()));
}

TEST_F(ConfigTest, RestoreCopiesTheBackupWithItsTimestamps) {
    install("corrupt.json", config_path());
    install("backup_good.json", backup_path());
    // Two days back, so that a restored file stamped with the time of copying cannot match by
    // chance.
    const auto old_time = fs::last_write_time(backup_path()) - std::chrono::hours(48);
    fs::last_write_time(backup_path(), old_time);

    load_config(config_path());
    EXPECT_EQ(read_file(config_path()), read_file(fixture("backup_good.json")));
    EXPECT_EQ(fs::last_write_time(config_path()), old_time);
}

TEST_F(ConfigTest, FailedRestoreStillUsesTheBackupValues) {
    // A folder in place of the file can be neither read nor overwritten, even by root.
    fs::create_directory(config_path());
    install("backup_good.json", backup_path());

    // The folder cannot be replaced by the backup, but the values read from the backup still
    // count: its poll interval is 250, where the default is 500.
    EXPECT_EQ(load_config(config_path()).poll_interval_ms, 250);
    // Unlike for a corrupt file, no line about a kept copy is expected here.
    expect_config_lines({"[Vardant.Config] Failed to read {P}: Is a directory", kRestoring,
                         "[Vardant.Config] Failed to restore backup: ...", kNoChatLog});
}

// null, false, 0 and an empty list load as an empty path, with neither an exception nor a
// wrong-type warning.
TEST_F(ConfigTest, PathValuesThatCountAsEmptyLoad) {
    for (const char* name : {"database_path_null.json", "database_path_false.json", "database_path_0.json",
                             "database_path_empty_array.json"}) {
        SCOPED_TRACE(name);
        install(name, config_path());
        EXPECT_EQ(load_config(config_path()).database_path, "");
    }
    // The log gathers over the loop, so four loads leave four lines.
    expect_config_lines({kNoChatLog, kNoChatLog, kNoChatLog, kNoChatLog});
}

// Other keys of the wrong type fall back to their default with a warning, but a path or a number
// with a checked range makes loading throw. For poll_interval_ms this concerns values that are no
// number, such as text or a list; 150.5 and 1e30 still fall back to the default. For a path,
// values that count as empty are let through, so 0.0 loads while 5 and -2.5 throw.
TEST_F(ConfigTest, WrongPathOrValidatedNumberFailsLoading) {
    for (const char* name : {"database_path_5.json", "database_path_true.json", "database_path_array.json",
                             "poll_interval_abc.json"}) {
        SCOPED_TRACE(name);
        install(name, config_path());
        EXPECT_THROW(load_config(config_path()), ConfigError);
    }
    for (const char* text :
         {R"({"overlay_opacity": null})", R"({"ocr_confidence_threshold": "0.5"})",
          R"({"js_utils_path": {"a": 1}})", R"({"chat_log_path": -2.5})", R"({"poll_interval_ms": [100]})"}) {
        SCOPED_TRACE(text);
        write_file(config_path(), text);
        EXPECT_THROW(load_config(config_path()), ConfigError);
    }
}

TEST_F(ConfigTest, LoadFailureNamesKeyAndValue) {
    install("database_path_5.json", config_path());
    // EXPECT_THROW would check only the type, so the exception is caught by hand to compare its
    // text. FAIL covers a load that throws nothing.
    try {
        load_config(config_path());
        FAIL() << "no ConfigError";
    } catch (const ConfigError& error) {
        EXPECT_STREQ(error.what(), "Config key database_path must be text, got 5");
    }
}

// What no save may overwrite: the unreadable file's own bytes, whether the
// backup or the defaults took its place.
TEST_F(ConfigTest, AnUnreadableFileIsKeptUnderANameNoSaveWrites) {
    struct Case {
        const char* backup;  // fixture, or "" for none
        bool from_backup;
    };
    for (const Case& c : {Case{"", false}, Case{"backup_good.json", true}}) {
        SCOPED_TRACE(c.backup);
        // The paths are collected first because it is unspecified what a directory iterator sees
        // of entries removed while it runs. The folder has to be cleared because the files kept in
        // the first round would push the second round on to other names.
        std::vector<fs::path> earlier;
        for (const auto& entry : fs::directory_iterator(config_path().parent_path()))
            earlier.push_back(entry.path());
        for (const auto& path : earlier) fs::remove(path);
        install("corrupt.json", config_path());
        if (*c.backup) install(c.backup, backup_path());
        // Read before loading, since the load can put the backup's content in the place of these
        // bytes.
        const std::string original = read_file(config_path());

        ConfigLoadNotes notes;
        const AppConfig config(load_config(config_path(), notes));
        const std::string kept = config_path().string() + ".unreadable";
        ASSERT_TRUE(notes.kept_unreadable.has_value());
        EXPECT_EQ(notes.kept_unreadable->string(), kept);
        EXPECT_EQ(notes.from_backup, c.from_backup);
        // Saving twice also covers a loss that would show only at the second save, when the first
        // has already left its files.
        save_config(config, config_path());
        save_config(config, config_path());
        EXPECT_EQ(read_file(kept), original);

        // A second unreadable file takes the next name and leaves the first alone.
        write_file(config_path(), "{not json either");
        // The same notes go in again, so loading has to replace the name left by the first call.
        load_config(config_path(), notes);
        ASSERT_TRUE(notes.kept_unreadable.has_value());
        EXPECT_EQ(notes.kept_unreadable->string(), config_path().string() + ".unreadable-2");
        EXPECT_EQ(read_file(kept), original);
        EXPECT_EQ(read_file(config_path().string() + ".unreadable-2"), "{not json either");
    }
}

// Two reasons not to keep a file: an opacity of 1.5 is out of range but the file parses, and the
// empty file does not parse but holds nothing to keep.
TEST_F(ConfigTest, AReadableOrEmptyFileIsNotKept) {
    for (const char* name : {"opacity_1_5.json", "empty.json"}) {
        SCOPED_TRACE(name);
        install(name, config_path());
        ConfigLoadNotes notes;
        load_config(config_path(), notes);
        EXPECT_FALSE(notes.kept_unreadable.has_value());
        EXPECT_FALSE(fs::exists(config_path().string() + ".unreadable"));
    }
}

TEST_F(ConfigTest, ValuesTheirReadersCannotUseAreKeptWithOneWarningAndUsedAsTheDefault) {
    write_file(config_path(),
               R"({"loot_group_window_ms": -5000, "ingestion_upload_interval_seconds": 0,
                   "ingestion_receive_interval_seconds": -1})");
    // The accessors return the numbers as written, and only the usable_ functions put in the
    // default: 0 from the one, 30 from the other. Each bad key has a log line to itself, apart
    // from the shared warnings line. The log is checked after those calls, so asking for a usable
    // value must not add a line.
    const AppConfig config(load_config(config_path()));
    EXPECT_EQ(config.loot_group_window_ms(), -5000);
    EXPECT_EQ(config.ingestion_upload_interval_seconds(), 0);
    EXPECT_EQ(usable_ingestion_upload_interval_seconds(config), 30);
    EXPECT_EQ(usable_ingestion_receive_interval_seconds(config), 60);
    expect_config_lines(
        {kNoChatLog,
         "[Vardant.Config] loot_group_window_ms must be >= 0, got -5000; its default 1500 is used",
         "[Vardant.Config] ingestion_upload_interval_seconds must be >= 1, got 0; its default 30 is used",
         "[Vardant.Config] ingestion_receive_interval_seconds must be >= 1, got -1; its default 60 is used"});

    // The bounds themselves are used as they are.
    write_file(config_path(),
               R"({"loot_group_window_ms": 0, "ingestion_upload_interval_seconds": 1,
                   "ingestion_receive_interval_seconds": 1})");
    // Without this the lines of the first load would still be there and the comparison below would
    // fail.
    clear_log();
    const AppConfig at_bounds(load_config(config_path()));
    EXPECT_EQ(usable_ingestion_upload_interval_seconds(at_bounds), 1);
    EXPECT_EQ(usable_ingestion_receive_interval_seconds(at_bounds), 1);
    expect_config_lines({kNoChatLog});
}

// Like FixtureCase, but with the settings text written out in the case and no backup on disk.
struct ValueCase {
    const char* text;  // the whole settings file
    Change change;
    std::vector<std::string> lines;
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.text; }

class ConfigLoadValues : public ConfigTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ConfigLoadValues, ConvertsOrFallsBackToDefault) {
    const ValueCase& c = GetParam();
    write_file(config_path(), c.text);
    AppConfigValues expected = loaded_defaults();
    c.change(expected, home());
    EXPECT_EQ(load_config(config_path()), expected);
    expect_config_lines(c.lines);
}

std::string wrong_type(const char* key) {
    return std::string("[Vardant.Config] Config key ") + key +
           " has a value of the wrong type, using its default";
}

// A whole real is accepted for an integer: 500.0 is 500, which is the default and so no change,
// but 150.5 is refused. true counts as 1 for a number, yet 1 does not count as true for
// overlay_enabled. One bad element or a wrong length drops the whole list. 1e30 fits a double but
// not the integer field and costs only that key, whereas 1e999 also takes the "F9" beside it down.
// Warnings do not follow the order of the text: hotkey_ocr_scan is written first and reported
// fifth.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfigLoadValues,
    ::testing::Values(
        // Accepted in place of the key's own type.
        ValueCase{R"({"poll_interval_ms": 500.0, "map_overlay_size": -2.0})",
                  [](AppConfigValues& v, const fs::path&) { v.map_overlay_size = -2; },
                  {kNoChatLog}},
        ValueCase{R"({"poll_interval_ms": true})",
                  [](AppConfigValues& v, const fs::path&) { v.poll_interval_ms = 1; },
                  {kNoChatLog + "; poll_interval_ms must be >= 100, got 1"}},
        ValueCase{R"({"overlay_opacity": 2, "ocr_confidence_threshold": false})",
                  [](AppConfigValues& v, const fs::path&) {
                      // The integer 2 becomes a real, and the warning prints it as 2.0; false
                      // becomes 0.0, which is in range and adds no warning.
                      v.overlay_opacity = 2.0;
                      v.ocr_confidence_threshold = 0.0;
                  },
                  {kNoChatLog + "; overlay_opacity must be 0.0-1.0, got 2.0"}},
        ValueCase{R"({"ocr_confidence_threshold": -0.25})",
                  [](AppConfigValues& v, const fs::path&) { v.ocr_confidence_threshold = -0.25; },
                  {kNoChatLog + "; ocr_confidence_threshold must be 0.0-1.0, got -0.25"}},
        ValueCase{R"({"hunt_overlay_position": [1.0, -2], "main_window_screen_center": [800, 450],
                      "active_loadout_id": "L1", "tool_name_region": [0, 0, 10, 10]})",
                  [](AppConfigValues& v, const fs::path&) {
                      // Whole reals are converted inside a pair as well, so 1.0 is stored as 1.
                      v.hunt_overlay_position = {1, -2};
                      v.main_window_screen_center = config_types::IntPair{800, 450};
                      v.active_loadout_id = "L1";
                      v.tool_name_region = config_types::IntQuad{0, 0, 10, 10};
                  },
                  {kNoChatLog}},
        ValueCase{R"({"scan_roi_overrides": {"header": [1, 2, 3, 4]}, "notification_rules": [{"id": 1}]})",
                  [](AppConfigValues& v, const fs::path&) {
                      // These two fields take over the JSON as it stands, provided its outer kind
                      // fits: an object for the overrides, a list for the rules.
                      v.scan_roi_overrides = Json::parse(R"({"header": [1, 2, 3, 4]})");
                      v.notification_rules = Json::parse(R"([{"id": 1}])");
                  },
                  {kNoChatLog}},
        // Paths: empty stays empty, "~" is the home folder, the rest takes its normal form.
        ValueCase{R"({"chat_log_path": 0.0})",
                  [](AppConfigValues& v, const fs::path&) { v.chat_log_path = ""; },
                  {"[Vardant.Config] Warnings: chat_log_path is not set"}},
        ValueCase{R"({"database_path": "~", "js_utils_path": "./a/../b/"})",
                  [](AppConfigValues& v, const fs::path& home) {
                      v.database_path = home.string();
                      // The leading "." goes, "a/.." cancels out and the trailing slash is
                      // dropped. The path stays relative and is not joined to the home folder.
                      v.js_utils_path = "b";
                  },
                  {kNoChatLog}},
        // Wrong types: the default and one warning per key, in file order.
        ValueCase{R"({"hotkey_ocr_scan": 7, "poll_interval_ms": 150.5, "mob_name_region": [1, 2, 3],
                      "overlay_enabled": 1, "loot_blacklist": ["a", 1], "active_loadout_id": 12})",
                  kNoChange,
                  {wrong_type("poll_interval_ms"), wrong_type("mob_name_region"),
                   wrong_type("overlay_enabled"), wrong_type("loot_blacklist"), wrong_type("hotkey_ocr_scan"),
                   wrong_type("active_loadout_id"), kNoChatLog}},
        ValueCase{
            R"({"scan_roi_overrides": [], "notification_rules": {}, "exchange_overlay_size": [700, "500"],
                      "main_window_screen_center": [1, 2, 3]})",
            kNoChange,
            {wrong_type("scan_roi_overrides"), wrong_type("exchange_overlay_size"),
             wrong_type("main_window_screen_center"), wrong_type("notification_rules"), kNoChatLog}},
        // Numbers a record field cannot hold.
        ValueCase{R"({"poll_interval_ms": 1e30, "loot_group_window_ms": 18446744073709551615})",
                  kNoChange,
                  {wrong_type("poll_interval_ms"), wrong_type("loot_group_window_ms"), kNoChatLog}},
        // A real beyond a double's range makes the whole file unreadable.
        ValueCase{
            R"({"hotkey_ocr_scan": "F9", "overlay_opacity": 1e999})",
            kNoChange,
            {"[Vardant.Config] Failed to read {P}: [json.exception.out_of_range.406] number overflow parsing "
             "'1e999'",
             kKept, kUnreadable, kNoChatLog}},
        // An old position of the wrong type is reported under the key it fills.
        ValueCase{
            R"({"overlay_position": "top"})",
            kNoChange,
            {wrong_type("hunt_overlay_position"), wrong_type("progress_overlay_position"), kNoChatLog}}));

}  // namespace
}  // namespace vardant::test
