#pragma once
// Shared set-up of the settings tests: own HOME, own folder, captured lines of
// the "Config" logger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/logger.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant {

// Failure messages show the record as its file text.
inline void PrintTo(const AppConfigValues& values, std::ostream* out) { *out << config_to_json_text(values); }

namespace test {

// The one warning of a load in a fresh HOME, as expect_config_lines() reads it.
inline const std::string kNoChatLog =
    "[Vardant.Config] Warnings: chat_log_path does not exist: {H}/Documents/Entropia Universe/chat.log";

class ConfigTest : public ::testing::Test {
public:
    static std::filesystem::path fixture(const std::string& name) { return fixture_path("config") / name; }

protected:
    ConfigTest() { log::init(false); }

    std::filesystem::path config_path() const { return dir_ / "c.json"; }
    std::filesystem::path backup_path() const { return dir_ / "c.json.bak"; }
    std::filesystem::path temporary_path() const { return dir_ / "c.json.tmp"; }
    const std::filesystem::path& home() const { return home_.path(); }

    void install(const std::string& fixture_name, const std::filesystem::path& target) const {
        std::filesystem::copy_file(fixture(fixture_name), target,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // What loading gives when there is no file: the defaults in normal form.
    AppConfigValues loaded_defaults() const {
        AppConfigValues values = DEFAULTS();
        values.chat_log_path = (home() / "Documents/Entropia Universe/chat.log").string();
        values.database_path = "data/vardant_client.db";
        return values;
    }

    // The captured lines of the "Config" logger, in order.
    std::vector<std::string> config_lines() const { return capture_.lines_starting("[Vardant.Config] "); }
    void clear_log() { capture_.clear(); }

    // Compares the "Config" lines with `expected`, in which "{H}" stands for
    // the home folder, "{P}" for the settings file and "{B}" for its backup. An
    // expected line ending in "..." only has to begin the actual line.
    void expect_config_lines(const std::vector<std::string>& expected) const {
        const auto actual = config_lines();
        ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string line = expand(expected[i]);
            if (line.size() >= 3 && line.compare(line.size() - 3, 3, "...") == 0) {
                line.resize(line.size() - 3);
                EXPECT_EQ(actual[i].substr(0, line.size()), line);
            } else {
                EXPECT_EQ(actual[i], line);
            }
        }
    }
    std::string expand(std::string text) const {
        const std::pair<const char*, std::string> marks[] = {
            {"{H}", home().string()}, {"{P}", config_path().string()}, {"{B}", backup_path().string()}};
        for (const auto& [mark, value] : marks) {
            for (size_t at = text.find(mark); at != std::string::npos;
                 at = text.find(mark, at + value.size())) {
                text.replace(at, 3, value);
            }
        }
        return text;
    }

private:
    ScopedHome home_;
    TempDir dir_;
    LogCapture capture_;
};

}  // namespace test
}  // namespace vardant
