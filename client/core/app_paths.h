#pragma once
// Where the program's own files lie.
//  - package folder: the executable's folder; "VERSION", "data/...", "assets/..."
//    and "debug_output" resolve against it.
//  - application folder: the same folder, but only in the installed
//    application; none during development and tests.
#include <filesystem>
#include <optional>

namespace vardant {

struct AppPaths {
    std::filesystem::path package_dir;
    std::optional<std::filesystem::path> app_dir;

    // Built once at start from the executable's location.
    static const AppPaths& get();
    // Called once by the entry; `installed` is the VARDANT_INSTALLED build option.
    static void init(bool installed);
};

// Replaces the paths for the lifetime of the guard (tests).
class ScopedAppPaths {
public:
    explicit ScopedAppPaths(AppPaths paths);
    ~ScopedAppPaths();
    ScopedAppPaths(const ScopedAppPaths&) = delete;
    ScopedAppPaths& operator=(const ScopedAppPaths&) = delete;

private:
    std::optional<AppPaths> previous_;
};

// The trimmed content of package_dir/VERSION, else "0.0.0".
std::string get_local_version();

}  // namespace vardant
