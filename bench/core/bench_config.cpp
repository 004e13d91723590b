// Settings: getters under the lock, the file text of all 62 keys, and loading.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/config.h"
#include "client/core/config_values.h"

namespace {

namespace fs = std::filesystem;

// A private HOME and folder, so loading reads no real user's files.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "vardant-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        setenv("HOME", path_.c_str(), 1);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_ConfigGetText(benchmark::State& state) {
    ScratchFolder folder;
    const vardant::AppConfig config;
    for (auto _ : state) benchmark::DoNotOptimize(config.chat_log_path());
}
BENCHMARK(BM_ConfigGetText);

void BM_ConfigGetList(benchmark::State& state) {
    ScratchFolder folder;
    vardant::AppConfig config;
    config.set_loot_blacklist(
        {"Shrapnel", "Animal Oil Residue", "Animal Muscle Oil", "Dung", "Vibrant Sweat"});
    for (auto _ : state) benchmark::DoNotOptimize(config.loot_blacklist());
}
BENCHMARK(BM_ConfigGetList);

void BM_ConfigToJsonText(benchmark::State& state) {
    ScratchFolder folder;
    const vardant::AppConfigValues values = vardant::DEFAULTS();
    for (auto _ : state) benchmark::DoNotOptimize(vardant::config_to_json_text(values));
}
BENCHMARK(BM_ConfigToJsonText);

void BM_LoadConfigDefaultFile(benchmark::State& state) {
    ScratchFolder folder;
    const fs::path path = folder.path() / "config.json";
    std::ofstream(path, std::ios::binary) << vardant::config_to_json_text(vardant::DEFAULTS());
    for (auto _ : state) benchmark::DoNotOptimize(vardant::load_config(path));
}
BENCHMARK(BM_LoadConfigDefaultFile);

}  // namespace
