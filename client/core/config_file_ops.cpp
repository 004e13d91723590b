/*
 * Backs the ConfigFileOps interface with the real disk, passing each call to std::filesystem or
 * the platform layer and keeping no state.
 */
#include <system_error>

#include "client/core/config.h"
#include "client/platform/file_system.h"

namespace vardant {

namespace {

namespace fs = std::filesystem;

class RealConfigFileOps final : public ConfigFileOps {
public:
    bool is_nonempty_regular_file(const fs::path& path) override {
        std::error_code error;
        if (!fs::is_regular_file(path, error)) return false;
        const auto size = fs::file_size(path, error);
        // On failure file_size returns the largest unsigned value, which would pass the size test,
        // so the error is checked first.
        return !error && size > 0;
    }
    bool exists(const fs::path& path) override {
        std::error_code error;
        return fs::exists(path, error);
    }
    void copy_keeping_times(const fs::path& from, const fs::path& to) override {
        platform::copy_keeping_times(from, to);
    }
    void write_synced(const fs::path& path, const std::string& text) override {
        platform::write_file_synced(path, text);
    }
    void rename_over(const fs::path& from, const fs::path& to) override { platform::rename_over(from, to); }
    // This overload throws when removal fails; a missing file is no failure.
    void remove(const fs::path& path) override { fs::remove(path); }
};

}  // namespace

ConfigFileOps& real_config_file_ops() {
    static RealConfigFileOps instance;
    return instance;
}

}  // namespace vardant
