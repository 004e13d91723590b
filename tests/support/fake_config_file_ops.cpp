/*
 * Hands each operation to the real implementation, so tests work on actual files. The changing
 * operations first journal their name and then, if their step is set to fail, throw; a failed call
 * is therefore in the journal too. The two queries go straight through, without journal or
 * failure.
 */
#include "tests/support/fake_config_file_ops.h"

#include <cerrno>
#include <system_error>

namespace vardant::test {

namespace {

// The generic category makes the errno value comparable with std::errc in the code that catches
// it.
[[noreturn]] void fail(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

std::vector<std::string> FakeConfigFileOps::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void FakeConfigFileOps::note(const char* call) {
    std::lock_guard lock(mutex_);
    journal_.emplace_back(call);
}

bool FakeConfigFileOps::is_nonempty_regular_file(const std::filesystem::path& path) {
    return real_config_file_ops().is_nonempty_regular_file(path);
}

bool FakeConfigFileOps::exists(const std::filesystem::path& path) {
    return real_config_file_ops().exists(path);
}

void FakeConfigFileOps::copy_keeping_times(const std::filesystem::path& from,
                                           const std::filesystem::path& to) {
    note("copy");
    if (fails(Failure::copy)) fail(EIO, "cannot copy");
    real_config_file_ops().copy_keeping_times(from, to);
}

void FakeConfigFileOps::write_synced(const std::filesystem::path& path, const std::string& text) {
    note("write");
    if (fails(Failure::write)) {
        // Leaves a really truncated file behind before the throw: of 11 bytes, 5 are written.
        real_config_file_ops().write_synced(path, text.substr(0, text.size() / 2));
        fail(ENOSPC, "cannot write");
    }
    real_config_file_ops().write_synced(path, text);
    // Comes after the real write, so the file is complete although the caller sees an error. The
    // journal shows it as a plain write.
    if (fails(Failure::sync)) fail(EIO, "cannot sync");
}

void FakeConfigFileOps::rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    note("rename");
    // Thrown before the real rename, so both files stay as they were.
    if (fails(Failure::rename)) fail(EXDEV, "cannot rename");
    real_config_file_ops().rename_over(from, to);
}

void FakeConfigFileOps::remove(const std::filesystem::path& path) {
    note("remove");
    if (fails(Failure::remove)) fail(EBUSY, "cannot remove");
    real_config_file_ops().remove(path);
}

}  // namespace vardant::test
