#pragma once
// Worker factories that build fakes, all writing into one journal.
#include "client/app/app_wiring.h"
#include "tests/support/fake_workers.h"
#include "tests/support/scripted_scan_runner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vardant::test {

// Labels: "watcher", "ocr", "hotkeys", "updates", "uploader", "receiver", "hunt".
struct FakeWiring {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::map<std::string, FakeBehaviour> behaviour;
    std::vector<ScriptedScanRunner::Step> scan_script;
    // Filled by the factories, on the thread that calls them.
    std::map<std::string, std::shared_ptr<FakeWorker>> workers;
    std::shared_ptr<ScriptedScanRunner> scanner;

    // The factories refer to this object: it must outlive their use.
    app::AppWiring wiring();
};

}  // namespace vardant::test
