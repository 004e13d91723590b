/*
 * Answers questions about the running process and its user and changes a few process settings,
 * through thin calls to Linux and the C library. The functions share no state. Lookups that fail
 * report it by an empty path, an empty string, nullopt or "unknown".
 */
#include "client/platform/process.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace vardant::platform {

std::filesystem::path executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

long long process_id() { return static_cast<long long>(::getpid()); }

// On Linux the first thread's id equals the process id.
bool is_initial_thread() { return ::gettid() == ::getpid(); }

std::string home_dir() {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string();
}

long long current_user_id() { return static_cast<long long>(::getuid()); }

std::optional<std::filesystem::path> private_runtime_dir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || dir[0] != '/') return std::nullopt;
    struct stat status {};
    // lstat does not follow links, so a symlink to a directory is refused.
    if (::lstat(dir, &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    // The mode must be exactly 0700, special bits included: 0750 and 01700 are both refused.
    if (status.st_uid != ::getuid() || (status.st_mode & 07777) != 0700) return std::nullopt;
    return std::filesystem::path(dir);
}

std::string uname_string() {
    struct utsname info {};
    if (uname(&info) != 0) return "unknown";
    return std::string(info.sysname) + " " + info.release + " " + info.version;
}

void set_current_thread_name(std::string_view name) {
    // Linux allows 16 bytes with the closing zero; a longer name would be rejected, not shortened.
    std::string cut(name.substr(0, 15));
    pthread_setname_np(pthread_self(), cut.c_str());
}

void fast_exit(int code) { std::_Exit(code); }

void release_free_memory() { ::malloc_trim(0); }

bool limit_data_size(std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    (void)bytes;
    return true;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_DATA, &limit) != 0) return false;
    const rlim_t wanted = static_cast<rlim_t>(bytes);
    // A hard limit below the wish already binds tighter, so there is nothing to set.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return true;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_DATA, &limit) == 0;
#endif
}

}  // namespace vardant::platform
