/*
 * Reads a file that another process may still be writing, through one descriptor owned by a
 * move-only object. Size, identity and content all come from that descriptor, so they describe the
 * opened file even after its path is renamed or replaced. Failures throw with errno, except that
 * opening a missing file gives nullopt.
 */
#include "client/platform/shared_read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace vardant::platform {
namespace {

// Reads errno, so it must run before another call can change it.
std::system_error errno_error(const char* what) {
    return std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// POSIX has no share modes: an open for reading never keeps the writer out.
std::optional<SharedReadFile> SharedReadFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file alone is an ordinary answer; a refused permission, for example, throws.
        if (errno == ENOENT) return std::nullopt;
        throw errno_error("cannot open");
    }
    return SharedReadFile(fd);
}

SharedReadFile::~SharedReadFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
SharedReadFile::SharedReadFile(SharedReadFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

std::int64_t SharedReadFile::size() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0) throw errno_error("cannot read the size");
    return status.st_size;
}

FileIdentity SharedReadFile::identity() const {
    struct stat status {};
    if (::fstat(static_cast<int>(handle_), &status) != 0)
        throw errno_error("cannot read the file's identity");
    // An inode number is unique within one device only, hence the pair.
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// pread takes its position as an argument and leaves the file offset alone, so calls do not
// disturb each other. A result below length means the end was reached: 8 bytes asked at position 6
// of a 10-byte file give 4.
std::size_t SharedReadFile::read_at(std::int64_t position, char* data, std::size_t length) const {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(static_cast<int>(handle_), data + done, length - done,
                                    static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw errno_error("cannot read");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace vardant::platform
