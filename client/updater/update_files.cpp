#include "client/updater/update_files.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "client/platform/file_system.h"

namespace vardant::updater {

std::string read_file_bytes(const std::filesystem::path& path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw std::system_error(errno, std::generic_category());
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        if (n < sizeof buffer) break;
    }
    // Reading a folder opens fine and fails here with EISDIR.
    if (std::ferror(file.get())) throw std::system_error(errno, std::generic_category());
    return bytes;
}

void write_file_atomically(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    try {
        platform::write_file_synced(temporary, text);
        platform::rename_over(temporary, path);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace vardant::updater
