// The single-instance lock: where it lives, that a later copy reaches the
// running one, that a stale socket file does not block a new start, and that
// only this user can reach the socket.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <cstdlib>
#include <fstream>

#include "client/app/single_instance.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::app {
namespace {

namespace fs = std::filesystem;

// Exercises the address function, the client call and the server against real sockets in a fresh
// folder. Before each test the fixture points XDG_RUNTIME_DIR at a 0700 folder and TMPDIR at a
// sibling, so the address a test asks for lies inside its own temporary folder. Caller and server
// share the test's thread, so the request count is read through qWaitFor, which runs the event
// loop.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() {
        fs::create_directory(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        fs::create_directory(tmp);
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }
    ~SingleInstanceTest() override {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("TMPDIR");
    }

    test::ScopedHome home;
    test::TempDir temp;
    // Both paths are built from temp, so temp must stay declared above them.
    fs::path runtime = temp.path() / "runtime";
    fs::path tmp = temp.path() / "tmp";
};

TEST_F(SingleInstanceTest, AddressIsInThePrivateRuntimeFolderOrCarriesTheUserId) {
    EXPECT_EQ(single_instance_address(),
              QString::fromStdString((runtime / "Vardant-SingleInstance").string()));
    ::chmod(runtime.c_str(), 0755);
    // The folder's mode and the variable are changed between the calls, so this holds only if the
    // address is worked out afresh each time.
    EXPECT_EQ(single_instance_address(), QStringLiteral("Vardant-SingleInstance-%1").arg(::getuid()));
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(single_instance_address(), QStringLiteral("Vardant-SingleInstance-%1").arg(::getuid()));
}

TEST_F(SingleInstanceTest, LaterCopyReachesTheRunningOneWhichComesToTheFront) {
    const QString address = single_instance_address();
    // Nothing listens yet, so the call has to give up; 50 ms keeps that wait short.
    EXPECT_FALSE(request_running_instance(address, {std::chrono::milliseconds(50)}));

    SingleInstanceServer server;
    ASSERT_TRUE(server.listen(address));
    int requests = 0;
    server.serve_requests([&] { ++requests; });
    for (int copy = 1; copy <= 2; ++copy) {
        EXPECT_TRUE(request_running_instance(address));
        // The count runs on across the copies: the second round waits for 2, not 1.
        EXPECT_TRUE(QTest::qWaitFor([&] { return requests == copy; }));
    }
    server.close();
    EXPECT_FALSE(server.is_listening());
    EXPECT_FALSE(request_running_instance(address, {std::chrono::milliseconds(50)}));
}

TEST_F(SingleInstanceTest, StaleFileIsReplacedAndTheSocketIsTheUsersOnly) {
    const QString address = single_instance_address();
    // The temporary stream closes at the end of the statement, so the file is complete before
    // listen() meets it.
    std::ofstream(address.toStdString()) << "left by a crashed copy";
    SingleInstanceServer server;
    ASSERT_TRUE(server.listen(address));
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link to a socket would not pass.
    ASSERT_EQ(::lstat(address.toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    int requests = 0;
    server.serve_requests([&] { ++requests; });
    EXPECT_TRUE(request_running_instance(address));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests == 1; }));
    // Qt's own place for a plain name is the shared temporary folder: nothing may land there.
    for (const auto& entry : fs::directory_iterator(tmp)) {
        EXPECT_EQ(entry.path().filename().string().find("Vardant"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace vardant::app
