/*
 * Resolves the paths tests need from environment variables, with built-in defaults for all but
 * env_path(), and assembles private program folders from the build output. private_package() takes
 * the folder of vardant_binary() as its source, so overriding the binary also changes where the
 * assets and data files come from.
 */
#include "tests/support/fixture_paths.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace vardant::test {
namespace {

std::filesystem::path env_or(const char* name, const char* built) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value != nullptr && *value != '\0' ? value : built;
}

}  // namespace

std::filesystem::path fixtures_dir() { return env_or("VARDANT_FIXTURES", VARDANT_DEFAULT_FIXTURES); }

std::filesystem::path fixture_path(const std::filesystem::path& relative) {
    return fixtures_dir() / relative;
}

std::filesystem::path vardant_binary() { return env_or("VARDANT_BINARY", VARDANT_DEFAULT_BINARY); }

namespace {

// A file already at `to` stays.
void link_or_copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::filesystem::exists(to)) return;
    std::error_code error;
    // The error_code overload reports a failed link, for instance across file systems, instead of
    // throwing, which lets the copy below take over. A failing copy does throw.
    std::filesystem::create_hard_link(from, to, error);
    if (error) std::filesystem::copy_file(from, to);
}

void link_or_copy(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!std::filesystem::is_directory(from)) {
        link_or_copy_file(from, to);
        return;
    }
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        // Keeps the layout below `from`: with from = built/assets, the entry built/assets/a/b.png
        // goes to `to`/a/b.png. The iterator yields a directory before its contents, so the
        // target's parent already exists.
        const auto target = to / entry.path().lexically_relative(from);
        if (entry.is_directory()) {
            std::filesystem::create_directories(target);
        } else {
            link_or_copy_file(entry.path(), target);
        }
    }
}

}  // namespace

std::filesystem::path private_package(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path built = vardant_binary().parent_path();
    // Creates `folder` as well, and must come first because neither linking nor copying a file
    // makes missing parent directories.
    std::filesystem::create_directories(folder / "data");
    link_or_copy_file(vardant_binary(), folder / name);
    if (std::filesystem::exists(built / "assets")) link_or_copy(built / "assets", folder / "assets");
    // Copies, not links: tests replace these files in their package.
    for (const char* part : {"VERSION", "vardant-js-host", "data/changelog.json"}) {
        // Parts the build lacks are skipped. The second test is needed because copy_file throws
        // when the target exists.
        if (std::filesystem::exists(built / part) && !std::filesystem::exists(folder / part))
            std::filesystem::copy_file(built / part, folder / part);
    }
    return folder / name;
}

std::filesystem::path fake_service_binary() {
    return env_or("VARDANT_FAKE_SERVICE", VARDANT_DEFAULT_FAKE_SERVICE);
}

std::filesystem::path env_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        throw std::runtime_error(std::string(name) + " is not set; run the test through CTest");
    return value;
}

}  // namespace vardant::test
