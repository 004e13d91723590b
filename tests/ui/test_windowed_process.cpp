// The real program's single-instance lock and interrupts, offscreen: a copy
// waiting in the terms dialog holds the lock; later copies ask it to come
// forward and end with status 0; the first interrupt leaves it running and
// the second ends it with status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kAnother[] = "[Vardant.App] Another instance is running — requesting foreground";

// A fresh fixture is built for every test, so the settings, the socket folder and the temporary
// folder are never shared between tests, while copies started within one test share them and so
// meet at the same socket.
class WindowedProcess : public ::testing::Test {
protected:
    WindowedProcess() {
        fs::create_directories(runtime);
        // Exactly 0700 whatever the umask, as the XDG rules ask of a runtime folder.
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(tmp);
        std::ofstream(temp.path() / "chat.log");
        // The settings name no accepted terms version, which is what holds a started copy in the
        // terms dialog.
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << (temp.path() / "db.sqlite").string()
                              << R"("})";
    }

    // `extra` follows the settings file on the command line. The bus address names a socket that
    // nothing here creates, so the copy finds no session bus.
    std::unique_ptr<test::ProcessRunner> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--config", config.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<test::ProcessRunner>(test::ProcessOptions{
            test::private_package(temp / "package"),
            args,
            {{"HOME", temp.path().string()},
             {"TMPDIR", tmp.string()},
             {"XDG_RUNTIME_DIR", runtime.string()},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp.path() / "no-bus").string()},
             {"QT_QPA_PLATFORM",
              "offscreen:configfile=" +
                  (test::env_path("VARDANT_SOURCE_DIR") / "tests/ui/qpa/one_screen.json").string()}},
            temp.path()});
    }

    // The socket's inode once a copy listens there; 0 when it never did.
    ino_t wait_for_socket(ino_t other_than = 0) {
        ino_t inode = 0;
        test::wait_until([&] {
            struct stat status {};
            // lstat() looks at the entry itself, and a plain file at the path does not count, so
            // the stale file of StaleFileIsReplaced cannot end the wait early.
            if (::lstat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
            inode = status.st_ino;
            return inode != other_than;
        });
        return inode;
    }

    // A plain later copy: it must find a running one and end at once with status 0.
    void expect_later_copy_defers() {
        auto later = start({"--verbose"});
        EXPECT_EQ(later->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
        EXPECT_NE(later->stdout_text().find(kAnother), std::string::npos) << later->stdout_text();
    }

    test::TempDir temp;
    // The initialisers below build on `temp` and `runtime`, so the declaration order matters.
    fs::path runtime = temp.path() / "runtime";
    fs::path tmp = temp.path() / "tmp";
    fs::path config = temp.path() / "c.json";
    fs::path socket = runtime / "Vardant-SingleInstance";
};

TEST_F(WindowedProcess, LaterCopiesDeferToTheRunningOneUnlessAllowed) {
    auto first = start();
    const ino_t first_socket = wait_for_socket();
    ASSERT_NE(first_socket, 0u) << first->stdout_text() << first->stderr_text();
    struct stat status {};
    ASSERT_EQ(::lstat(socket.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: only the owner may connect.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    expect_later_copy_defers();
    // A zero wait only polls; no value means the copy is still running.
    EXPECT_FALSE(first->wait_for_exit(0ms).has_value());

    auto second = start({"--allow-multiple"});
    // The first copy's socket would satisfy a plain wait at once, so its inode is passed to look
    // for a different one.
    ASSERT_NE(wait_for_socket(first_socket), 0u);
    expect_later_copy_defers();
    EXPECT_FALSE(first->wait_for_exit(0ms).has_value());
    EXPECT_FALSE(second->wait_for_exit(0ms).has_value());
    // The copies have this folder as TMPDIR; nothing named after the program may be left in it.
    for (const auto& entry : fs::directory_iterator(tmp)) {
        EXPECT_EQ(entry.path().filename().string().find("Vardant"), std::string::npos) << entry.path();
    }
}

TEST_F(WindowedProcess, StaleFileIsReplaced) {
    std::ofstream(socket) << "left by a crashed copy";
    auto first = start();
    ASSERT_NE(wait_for_socket(), 0u);
    expect_later_copy_defers();
}

TEST_F(WindowedProcess, FirstInterruptDuringTheTermsWaitsAndTheSecondEndsWithStatusOne) {
    auto first = start();
    ASSERT_NE(wait_for_socket(), 0u);
    // The later copy run between the two interrupts also keeps them apart: a SIGINT sent while
    // another is still pending would merge with it.
    first->send_signal(SIGINT);
    expect_later_copy_defers();  // still running and serving the lock
    first->send_signal(SIGINT);
    EXPECT_EQ(first->wait_for_exit(test::kProcessEnd), std::optional<int>(1));
}

}  // namespace
}  // namespace vardant
