// The live settings object read, changed and saved from several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

// Real file operations that count saves writing the temporary file at once.
class OverlapCountingOps final : public ConfigFileOps {
public:
    bool is_nonempty_regular_file(const fs::path& path) override {
        return real().is_nonempty_regular_file(path);
    }
    bool exists(const fs::path& path) override { return real().exists(path); }
    void copy_keeping_times(const fs::path& from, const fs::path& to) override {
        real().copy_keeping_times(from, to);
    }
    void write_synced(const fs::path& path, const std::string& text) override {
        // The count includes this writer, so a save that overlaps another one sees 2 or more.
        const int inside = ++writing_;
        int seen = most_at_once_.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends
        // once this value is stored or another thread has stored one at least as large.
        while (inside > seen && !most_at_once_.compare_exchange_weak(seen, inside)) {
        }
        real().write_synced(path, text);
        --writing_;
    }
    void rename_over(const fs::path& from, const fs::path& to) override { real().rename_over(from, to); }
    void remove(const fs::path& path) override { real().remove(path); }

    int most_at_once() const { return most_at_once_.load(); }

private:
    static ConfigFileOps& real() { return real_config_file_ops(); }
    std::atomic<int> writing_{0};
    std::atomic<int> most_at_once_{0};
};

// A record is consistent when the keys changed together by one update agree.
bool consistent(const AppConfigValues& values) {
    const auto& list = values.loot_blacklist;
    // Position {15, 15} needs 15 % 7 = 1 item, "item15". A multiple of 7 needs an empty list, for
    // which all_of holds, so the starting state {0, 0} is consistent too.
    return values.hunt_overlay_position == values.progress_overlay_position &&
           list.size() == static_cast<size_t>(values.hunt_overlay_position[0] % 7) &&
           std::all_of(list.begin(), list.end(), [&](const std::string& item) {
               return item == "item" + std::to_string(values.hunt_overlay_position[0]);
           });
}

TEST(ConfigConcurrency, GetSetAndSaveNeverSeeHalfAChange) {
    ScopedHome home;
    TempDir dir;
    log::init(false);
    LogCapture capture;
    const fs::path path = dir / "c.json";
    AppConfig config;
    // Starts from a state that passes consistent(); otherwise a snapshot taken before the first
    // change could count as torn.
    config.update([](AppConfigValues& v) {
        v.hunt_overlay_position = {0, 0};
        v.progress_overlay_position = {0, 0};
        v.loot_blacklist.clear();
    });
    OverlapCountingOps ops;
    // The file has to exist before the file reader starts, because a failed read counts as a bad
    // file.
    save_config(config, path, ops);

    constexpr int kChanges = 2000;
    constexpr int kSavesPerThread = 25;
    std::atomic<bool> changing{true};
    std::atomic<int> torn_reads{0};
    std::atomic<int> bad_files{0};
    std::atomic<int> files_checked{0};

    std::vector<ThreadHandle> threads;
    threads.push_back(start_thread("config-writer", [&] {
        for (int64_t i = 1; i <= kChanges; ++i) {
            // All three keys change inside one update call, which is what the readers check: i = 9
            // sets {9, 9} twice and two copies of "item9".
            config.update([&](AppConfigValues& v) {
                v.hunt_overlay_position = {i, i};
                v.progress_overlay_position = {i, i};
                v.loot_blacklist.assign(static_cast<size_t>(i % 7), "item" + std::to_string(i));
            });
            // A separate change, so it may lag behind the update above and is left out of
            // consistent(). The values run from "F0" to "F11" and are never empty.
            config.set_hotkey_ocr_scan("F" + std::to_string(i % 12));
        }
        changing = false;
    }));
    for (int r = 0; r < 2; ++r) {
        threads.push_back(start_thread("config-reader-" + std::to_string(r), [&] {
            while (changing) {
                if (!consistent(config.snapshot())) ++torn_reads;
                const auto list = config.loot_blacklist();
                // This list may come from a later change than the snapshot above, so it cannot be
                // compared with it; only the bound i % 7 <= 6 holds for every change.
                if (list.size() > 6) ++torn_reads;
                if (config.hotkey_ocr_scan().empty()) ++torn_reads;
            }
        }));
    }
    for (int s = 0; s < 2; ++s) {
        threads.push_back(start_thread("config-saver-" + std::to_string(s), [&] {
            for (int i = 0; i < kSavesPerThread; ++i) save_config(config, path, ops);
        }));
    }
    threads.push_back(start_thread("config-file-reader", [&] {
        // Checks at least 10 files even if the writer finishes first.
        while (changing || files_checked < 10) {
            try {
                const Json saved = Json::parse(read_file(path));
                // Only the keys that consistent() compares are filled in; the rest of the record
                // is covered by the key count.
                AppConfigValues values;
                values.hunt_overlay_position = saved.at("hunt_overlay_position").get<config_types::IntPair>();
                values.progress_overlay_position =
                    saved.at("progress_overlay_position").get<config_types::IntPair>();
                values.loot_blacklist = saved.at("loot_blacklist").get<config_types::TextList>();
                if (saved.size() != CONFIG_KEY_COUNT || !consistent(values)) ++bad_files;
            } catch (const std::exception&) {
                // A half-written file fails to parse or lacks a key, and both end up here as
                // exceptions.
                ++bad_files;
            }
            ++files_checked;
        }
    }));
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(torn_reads.load(), 0);
    EXPECT_EQ(bad_files.load(), 0);
    // The save before the threads already brings this to 1, so a higher value means that two saves
    // wrote the temporary file at once.
    EXPECT_EQ(ops.most_at_once(), 1);
    EXPECT_FALSE(capture.find_containing("Failed to save config").has_value());
    EXPECT_FALSE(fs::exists(dir / "c.json.tmp"));

    // The savers may have finished before the last change, so the file is compared only after one
    // more save with no other thread running.
    save_config(config, path, ops);
    EXPECT_EQ(read_file(path), config_to_json_text(config.snapshot()));
}

}  // namespace
}  // namespace vardant::test
