#pragma once
// Operating-system services of the process itself.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::platform {

std::filesystem::path executable_path();
// This process's id.
long long process_id();
// Whether the calling thread is the one the process started with.
bool is_initial_thread();
// HOME, read on every call; empty when unset.
std::string home_dir();
// The real user id of the process.
long long current_user_id();
// $XDG_RUNTIME_DIR when it names a folder (not a link) owned by this user with
// mode 0700, the private place for per-user sockets; nothing otherwise.
std::optional<std::filesystem::path> private_runtime_dir();
// uname's system name, release and version joined by blanks.
std::string uname_string();
// The OS name of the calling thread (Linux cuts it to 15 bytes).
void set_current_thread_name(std::string_view name);
// The functions on the calling thread's stack, innermost (the caller of this
// function) first: demangled names where the program exports its symbols
// (linked with ENABLE_EXPORTS), else "file(+offset)". For diagnostics only.
std::vector<std::string> call_stack(int max_frames = 48);
// Caps the memory the process may hold in data: its heap and its private
// writable mappings, not the address space it merely reserves. False when the
// system refused the cap. A process built with a sanitizer is left uncapped:
// the sanitizer's shadow memory counts as data, so every later allocation
// would fail.
bool limit_data_size(std::size_t bytes);
// Hands the heap's free memory back to the system, so that large lists
// dropped after a refresh no longer count as the process's own.
void release_free_memory();
// Ends the process at once, without destructors or atexit handlers.
[[noreturn]] void fast_exit(int code);

}  // namespace vardant::platform
