#pragma once
// File-change notification for one folder (not its sub-folders). The caller
// owns the thread: run() delivers events on the thread that calls it until
// wake() ends it, so the thread can be named and guarded like every other.
#include <filesystem>
#include <functional>
#include <memory>

namespace vardant::platform {

class FolderWatch {
public:
    // A file (or, with `is_directory`, a sub-folder) of the folder was
    // modified, or a file took its name (moved there or created).
    using Callback = std::function<void(const std::filesystem::path& path, bool is_directory)>;

    virtual ~FolderWatch() = default;
    // Begins watching; throws std::system_error when the folder cannot be
    // watched (for example because it does not exist).
    virtual void open(const std::filesystem::path& folder) = 0;
    // Delivers events until wake(); returns at once when wake() came first.
    virtual void run(const Callback& on_modified) = 0;
    // Ends run() at once, from any thread; later calls of run() return at once.
    virtual void wake() = 0;
};

// The system's watch: inotify on Linux. Writes to a file, the closing of a
// file written to, and a file moved into the folder or created there count as
// "modified".
std::unique_ptr<FolderWatch> make_folder_watch();

}  // namespace vardant::platform
