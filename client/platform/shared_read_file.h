#pragma once
// A file read while another program keeps it open and writes to it (the
// game's chat log). It is opened for reading only and shares writing,
// renaming and deleting with the writer: on Windows, where the game holds the
// file open, that takes FILE_SHARE_READ | FILE_SHARE_WRITE |
// FILE_SHARE_DELETE. Reads name their position and leave no file offset
// behind, so callers never seek. Failures throw std::system_error.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vardant::platform {

// Tells two files apart, also a file that took another's name: the volume and
// the file's number on it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class SharedReadFile {
public:
    // Nothing when the file does not exist.
    static std::optional<SharedReadFile> open(const std::filesystem::path& path);
    ~SharedReadFile();
    SharedReadFile(SharedReadFile&& other) noexcept;
    SharedReadFile& operator=(SharedReadFile&&) = delete;
    SharedReadFile(const SharedReadFile&) = delete;

    std::int64_t size() const;
    // The identity of the file that was opened, whatever bears its name now.
    FileIdentity identity() const;
    // Up to `length` bytes at `position`; fewer only at the end of the file.
    std::size_t read_at(std::int64_t position, char* data, std::size_t length) const;

private:
    explicit SharedReadFile(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;  // the system's handle of the open file; -1 once moved from
};

}  // namespace vardant::platform
