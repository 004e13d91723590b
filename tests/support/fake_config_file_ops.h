#pragma once
// Settings file operations that do the real work but fail at a chosen step,
// and journal every call.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/config.h"

namespace vardant::test {

class FakeConfigFileOps final : public ConfigFileOps {
public:
    enum class Failure {
        none,
        copy,    // copying the settings file to its backup
        write,   // the disk fills up halfway through the temporary file
        sync,    // the whole text is written, forcing it to the disk fails
        rename,  // replacing the settings file
        remove,  // removing the temporary file after another failure
    };

    // `failure` happens on each call of its step; remove failures come on top of another.
    explicit FakeConfigFileOps(Failure failure = Failure::none, Failure also = Failure::none)
        : failures_{failure, also} {}

    // Call names in order: "copy", "write", "rename", "remove".
    std::vector<std::string> journal() const;

    bool is_nonempty_regular_file(const std::filesystem::path& path) override;
    bool exists(const std::filesystem::path& path) override;
    void copy_keeping_times(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void write_synced(const std::filesystem::path& path, const std::string& text) override;
    void rename_over(const std::filesystem::path& from, const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& path) override;

private:
    bool fails(Failure step) const { return failures_[0] == step || failures_[1] == step; }
    void note(const char* call);

    Failure failures_[2];
    mutable std::mutex mutex_;
    std::vector<std::string> journal_;
};

}  // namespace vardant::test
