#pragma once
// The real program on the wiki under a real X server, signed out on the
// standalone fake service with the wiki fixtures.
#include <memory>
#include <string>

#include "tests/support/fake_service_process.h"
#include "tests/ui/pages/wiki/wiki_program_support.h"
#include "tests/ui/windowed_program.h"

namespace vardant::test {

class WikiProgramTest : public WindowedProgram {
protected:
    static constexpr int kMainX = 410;
    static constexpr int kMainY = 190;

    // Settings on the fake, `program` started, the terms accepted, offline,
    // and the wiki opened until it asks for its first list. Null (with a
    // failure) when a step fails.
    std::unique_ptr<ProcessRunner> start_on_wiki(const fs::path& program, FakeServiceProcess& fake) {
        write_wiki_settings(config, temp.path(), db, fake);
        auto runner = std::make_unique<ProcessRunner>(
            ProcessOptions{program, {"--config", config.string()}, env(), {}});
        const bool started = drive(runner->pid(), {"accept-terms"}).exit_status == 0 &&
                             drive(runner->pid(), {"offline"}).exit_status == 0;
        const auto main = drive(runner->pid(), {"wait-main"});
        EXPECT_TRUE(started && main.exit_status == 0) << main.err;
        EXPECT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;
        if (!started || main.out.find("1100x700 at 410,190") == std::string::npos) return nullptr;
        // A press right after the window maps may go nowhere: press until the page asks for its first list.
        const bool wiki = wait_until(
            [&] {
                click(kMainX + 24, kMainY + 104);
                return count(fake_requests(fake), "GET /pub/weapons") >= 1;
            },
            30s);
        EXPECT_TRUE(wiki) << fake.process().stdout_text() << runner->stderr_text();
        return wiki ? std::move(runner) : nullptr;
    }
};

}  // namespace vardant::test
