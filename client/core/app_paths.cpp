#include "client/core/app_paths.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "client/core/unicode_text.h"
#include "client/platform/process.h"

namespace vardant {

namespace {

struct Store {
    std::mutex mutex;
    std::optional<AppPaths> paths;
};

Store& store() {
    static Store instance;
    return instance;
}

AppPaths build(bool installed) {
    AppPaths paths;
    paths.package_dir = platform::executable_path().parent_path();
    // Without /proc the executable cannot be located; the working folder is the
    // best remaining guess for where the program's files lie.
    if (paths.package_dir.empty()) paths.package_dir = std::filesystem::current_path();
    if (installed) paths.app_dir = paths.package_dir;
    return paths;
}

}  // namespace

const AppPaths& AppPaths::get() {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    if (!s.paths) s.paths = build(false);
    return *s.paths;
}

void AppPaths::init(bool installed) {
    auto built = build(installed);
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.paths = std::move(built);
}

ScopedAppPaths::ScopedAppPaths(AppPaths paths) {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    previous_ = s.paths;
    s.paths = std::move(paths);
}

ScopedAppPaths::~ScopedAppPaths() {
    auto& s = store();
    std::lock_guard lock(s.mutex);
    s.paths = previous_;
}

std::string get_local_version() {
    static constexpr const char* kUnknown = "0.0.0";
    try {
        std::ifstream in(AppPaths::get().package_dir / "VERSION", std::ios::binary);
        if (!in) return kUnknown;
        // A read error (e.g. a folder of that name) throws from the stream buffer.
        const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return std::string(trim_white_space(content));
    } catch (const std::exception&) {
        return kUnknown;
    }
}

}  // namespace vardant
