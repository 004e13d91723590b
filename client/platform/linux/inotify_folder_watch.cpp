/*
 * Watches one folder with inotify and hands each change to a callback on the thread inside run().
 * That thread sleeps in poll() on two descriptors, the inotify queue and an eventfd that wake()
 * writes to. open() must come before run(), which returns at once without it. Waking is final:
 * neither the flag nor the eventfd is ever reset.
 */
#include "client/platform/folder_watch.h"

#include "client/platform/linux/unique_fd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace vardant::platform {
namespace {

std::system_error errno_error(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// A file written to, or a file that took a name in the folder: moved there
// (a log replaced by a rename over it) or created there.
constexpr uint32_t kChanges = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;

class InotifyFolderWatch : public FolderWatch {
public:
    InotifyFolderWatch() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (wake_.get() < 0) throw errno_error("Cannot create an event descriptor");
    }

    void open(const std::filesystem::path& folder) override {
        UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (watch.get() < 0) throw errno_error("Cannot start watching " + folder.string());
        // IN_ONLYDIR makes a path that is not a folder fail here. The members change only after
        // this succeeds, so a failed open() leaves an earlier watch in place.
        if (::inotify_add_watch(watch.get(), folder.c_str(), kChanges | IN_ONLYDIR) < 0) {
            throw errno_error("Cannot watch " + folder.string());
        }
        folder_ = folder;
        inotify_.reset(watch.release());
    }

    void run(const Callback& on_modified) override {
        if (inotify_.get() < 0) return;
        std::array<pollfd, 2> fds{pollfd{inotify_.get(), POLLIN, 0}, pollfd{wake_.get(), POLLIN, 0}};
        // Aligned because the event records are read in place through a cast.
        alignas(inotify_event) std::array<char, 16 * 1024> buffer;
        while (!woken_.load()) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (woken_.load() || (fds[1].revents & POLLIN) != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            const ssize_t length = ::read(inotify_.get(), buffer.data(), buffer.size());
            if (length <= 0) continue;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // Records vary in length: a 16-byte header with a name field of 16 bytes moves
                // `at` on by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // Events without a name concern the folder itself or a queue overflow, so there is
                // no path to report.
                if (event->len == 0 || (event->mask & kChanges) == 0) continue;
                // Checked before each callback, so wake() also cuts short a batch already read.
                if (woken_.load()) return;
                on_modified(folder_ / event->name, (event->mask & IN_ISDIR) != 0);
            }
        }
    }

    void wake() override {
        // Set before the write, so the thread finds the flag set when the eventfd wakes it.
        woken_.store(true);
        const uint64_t one = 1;
        // Fails only when the counter is full, and then the thread is awake anyway.
        [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof(one));
    }

private:
    std::filesystem::path folder_;
    UniqueFd inotify_;
    UniqueFd wake_;
    std::atomic<bool> woken_{false};
};

}  // namespace

std::unique_ptr<FolderWatch> make_folder_watch() { return std::make_unique<InotifyFolderWatch>(); }

}  // namespace vardant::platform
