/*
 * Builds an AppWiring whose factories create fakes that share one journal, so a test sees events
 * from different workers in a single order. Each factory also stores the fake it made in this
 * object, where the test can reach it later.
 */
#include "tests/support/fake_wiring.h"

#include <stdexcept>

namespace vardant::test {

app::AppWiring FakeWiring::wiring() {
    auto make = [this](const std::string& label) {
        // The behaviour is looked up when the factory runs, so a test may still change it after
        // calling wiring(). A label without an entry gets the default one.
        auto worker = FakeWorker::create(label, journal, behaviour[label]);
        workers[label] = worker;
        return worker;
    };
    app::AppWiring result;
    result.chat_watcher = [this, make](AppServices&, bool authenticated) {
        journal->add(authenticated ? "watcher.signed_in" : "watcher.signed_out");
        return make("watcher");
    };
    result.scan_orchestrator = [this](AppServices&) -> std::shared_ptr<ScanRunner> {
        // Only throw_on_create is read for "ocr"; what the runner does follows from scan_script.
        if (behaviour["ocr"].throw_on_create) {
            journal->add("ocr.create");
            throw std::runtime_error("boom");
        }
        scanner = std::make_shared<ScriptedScanRunner>(scan_script, journal, "ocr");
        return scanner;
    };
    result.hotkey_manager = [make](AppServices&) { return make("hotkeys"); };
    result.update_checker = [make](AppServices&) { return make("updates"); };
    result.ingestion_uploader = [make](AppServices&) { return make("uploader"); };
    result.ingestion_receiver = [make](AppServices&) { return make("receiver"); };
    result.hunt_tracker = [make](AppServices&) { return make("hunt"); };
    return result;
}

}  // namespace vardant::test
