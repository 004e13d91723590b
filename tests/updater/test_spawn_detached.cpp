// The detached start on Linux: a session of its own, the streams on
// /dev/null, no inherited descriptor, the working folder and environment given.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "client/platform/detached_spawn.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using SpawnDetached = test::HomeTest;

// Notes what the shell finds about itself, one fact per line, then renames
// its result into place so the test never reads half of it.
constexpr const char* kProbe = R"sh(
fd="$2"
stat=$(cat /proc/$$/stat)
set -- ${stat##*) }
if [ "$4" = "$$" ]; then session=leader; else session=inherited; fi
if [ -e /proc/$$/fd/$fd ]; then inherited=open; else inherited=closed; fi
streams="$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)"
{
    echo "$session"
    pwd -P
    echo "$streams"
    echo "$inherited"
    echo "$PROBE_VALUE"
} > facts.tmp && mv facts.tmp facts
)sh";

TEST_F(SpawnDetached, NewSessionQuietStreamsNoInheritedDescriptors) {
    test::TempDir dir;
    const auto work = std::filesystem::canonical(dir.path());
    // A descriptor without close-on-exec, as another library might leave one.
    const int original = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int leaked = ::fcntl(original, F_DUPFD, 50);
    ::close(original);
    ASSERT_GE(leaked, 50);

    platform::spawn_detached({{"/bin/sh", "-c", kProbe, "probe", "unused", std::to_string(leaked)},
                              work,
                              {{"PROBE_VALUE", "a $(value) with `quotes` & \"more\""}}});
    ::close(leaked);

    ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(work / "facts"); }));
    EXPECT_EQ(test::read_file(work / "facts"), "leader\n" + work.string() +
                                                   "\n/dev/null /dev/null /dev/null\nclosed\n"
                                                   "a $(value) with `quotes` & \"more\"\n");
}

TEST_F(SpawnDetached, MissingProgramIsReportedToTheCaller) {
    try {
        platform::spawn_detached({{"/nonexistent/program"}, "/", {}});
        FAIL() << "no error";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
    }
}

}  // namespace
}  // namespace vardant
