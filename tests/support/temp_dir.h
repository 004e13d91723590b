#pragma once
// A fresh folder under the system's temporary folder, removed with the object:
// for tests, benchmarks and the developer tool alike.
#include <filesystem>
#include <string>
#include <string_view>

namespace vardant::test {

class TempDir {
public:
    // The folder's name starts with `prefix`, so one left behind by a killed
    // run says what made it. Throws std::runtime_error when it cannot be made.
    explicit TempDir(std::string_view prefix = "vardant-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
// Creates the parent folders first.
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vardant::test
