#pragma once
// The local SQLite store: one connection, one lock, used from any thread.
#include <filesystem>
#include <memory>

namespace vardant {

class Database {
public:
    explicit Database(const std::filesystem::path& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Idempotent; any use afterwards is a clear error.
    void close();
    bool is_closed() const { return closed_; }

private:
    std::filesystem::path path_;
    bool closed_ = false;
};

}  // namespace vardant
