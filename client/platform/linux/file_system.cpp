/*
 * Reads, writes, copies and replaces files with raw system calls, reporting failures as
 * std::system_error with the errno. write_file_atomically combines two of the steps: it writes and
 * syncs a temporary file, then renames it over the target, so a reader opening the target finds
 * the old content or the new, not a half-written mix.
 */
#include "client/platform/file_system.h"

#include "client/platform/linux/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace vardant::platform {
namespace {

[[noreturn]] void throw_errno(const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// A write may take fewer bytes than asked, so the loop drops what was taken and goes on with the
// rest; empty data writes nothing.
void write_all(int fd, std::string_view data, const std::filesystem::path& path) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno("cannot write", path);
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void write_file_synced(const std::filesystem::path& path, std::string_view text) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.get() < 0) throw_errno("cannot open", path);
    write_all(fd.get(), text, path);
    if (::fsync(fd.get()) != 0) throw_errno("cannot sync", path);
    // close() can still report a write error, so its result is checked here rather than left to
    // UniqueFd.
    if (::close(fd.release()) != 0) throw_errno("cannot close", path);
}

void rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) throw_errno("cannot rename", from);
}

void copy_keeping_times(const std::filesystem::path& from, const std::filesystem::path& to) {
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw_errno("cannot open", from);
    struct stat info {};
    if (::fstat(in.get(), &info) != 0) throw_errno("cannot stat", from);
    // Only the permission bits carry over, less the umask, and just when the file is created; an
    // existing target keeps its mode.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777));
    if (out.get() < 0) throw_errno("cannot open", to);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno("cannot read", from);
        }
        if (n == 0) break;
        write_all(out.get(), std::string_view(buffer, static_cast<size_t>(n)), to);
    }
    // Set after the last write, since a later write would move the modification time again.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(out.get(), times) != 0) throw_errno("cannot set times of", to);
    if (::close(out.release()) != 0) throw_errno("cannot close", to);
}

std::string read_file_bytes(const std::filesystem::path& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw std::system_error(errno, std::generic_category());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Reading a folder opens fine and fails here with EISDIR.
            throw std::system_error(errno, std::generic_category());
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

void write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path temporary = path;
    // "a/b.json" becomes "a/b.json.tmp": the same folder normally means the same file system,
    // which rename() requires.
    temporary += ".tmp";
    write_file_atomically(path, text, temporary);
}

void write_file_atomically(const std::filesystem::path& path, std::string_view text,
                           const std::filesystem::path& temporary) {
    try {
        write_file_synced(temporary, text);
        rename_over(temporary, path);
    } catch (...) {
        // This overload reports through the error code, so a failed clean-up cannot replace the
        // error that is rethrown.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace vardant::platform
