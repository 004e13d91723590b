/*
 * Builds an AppWiring whose factories hand out fake workers and a scripted scan runner. They all
 * share one journal, so the order of events across them can be checked, and the latest of each is
 * kept in this object for the test to reach. The factories hold a pointer to this object, so it
 * must outlive the wiring it returns.
 */
#include "tests/app/fake_wiring.h"

#include <stdexcept>

namespace vardant::test {

app::AppWiring FakeWiring::wiring() {
    // Copied into the factories below, as this local is gone once wiring() returns. Making a
    // second worker under a label replaces the first in workers.
    auto make = [this](const std::string& label) {
        auto worker = FakeWorker::create(label, journal, behaviour[label]);
        workers[label] = worker;
        return worker;
    };
    app::AppWiring result;
    result.chat_watcher = [this, make](AppConfig&, EventBus&, Database&, bool authenticated) {
        // Journalled before the worker is made, so the sign-in state comes ahead of whatever the
        // worker adds.
        journal->add(authenticated ? "watcher.signed_in" : "watcher.signed_out");
        return make("watcher");
    };
    result.scan_orchestrator = [this](AppConfig&, EventBus&, Database&) -> std::shared_ptr<ScanRunner> {
        // The throw comes before scanner is assigned, so a failed creation leaves it as it was.
        if (behaviour["ocr"].throw_on_create) {
            journal->add("ocr.create");
            throw std::runtime_error("boom");
        }
        scanner = std::make_shared<ScriptedScanRunner>(scan_script, journal, "ocr");
        return scanner;
    };
    result.hotkey_manager = [make](AppConfig&, EventBus&) { return make("hotkeys"); };
    result.update_checker = [make](AppConfig&, EventBus&) { return make("updates"); };
    result.ingestion_uploader = [make](EventBus&, const std::shared_ptr<api::VardantClient>&, AppConfig&,
                                       Database*) { return make("uploader"); };
    result.ingestion_receiver = [make](EventBus&, const std::shared_ptr<api::VardantClient>&, AppConfig&) {
        return make("receiver");
    };
    result.hunt_tracker = [make](AppConfig&, EventBus&, Database&, api::DataClient*) { return make("hunt"); };
    return result;
}

}  // namespace vardant::test
