// Entry of the program: fills the worker factories and runs the start-up.
#include "client/app/app.h"
#include "client/app/ui_wiring_table.h"
#include "client/app/windowed_startup.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/process_exit.h"
#include "client/hotkeys/hotkey_manager.h"
#include "client/hunt/hunt_tracker.h"
#include "client/ingestion/receiver.h"
#include "client/ingestion/uploader.h"
#include "client/ocr/orchestrator.h"
#include "client/updater/update_checker.h"

#include <filesystem>
#include <memory>

namespace {

// Every factory is listed here on purpose: the linker drops objects of static
// libraries that nothing references, so workers cannot register themselves.
// An empty factory makes its starter report "not available in this build".
vardant::app::AppWiring make_wiring() {
    vardant::app::AppWiring wiring;
    wiring.chat_watcher = vardant::chat::make_chat_log_watcher;
    wiring.scan_orchestrator = vardant::ocr::make_scan_orchestrator;
    wiring.hotkey_manager = vardant::hotkeys::make_hotkey_manager;
    wiring.update_checker = vardant::updater::make_update_checker;
    wiring.ingestion_uploader = [](vardant::AppServices& services) {
        return std::make_shared<vardant::ingestion::IngestionUploader>(
            services.bus(), services.vardant_client(), services.settings(), &services.database());
    };
    wiring.ingestion_receiver = [](vardant::AppServices& services) {
        return std::make_shared<vardant::ingestion::IngestionReceiver>(
            services.bus(), services.vardant_client(), services.settings());
    };
    // Filled, yet no run mode calls its starter: the hunt tracker runs only in
    // the hunt test harness so far.
    wiring.hunt_tracker = [](vardant::AppServices& services) {
        return vardant::hunt::make_hunt_tracker(services);
    };
    return wiring;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef VARDANT_INSTALLED
    constexpr bool installed = true;
#else
    constexpr bool installed = false;
#endif
    vardant::AppPaths::init(installed);
    if (installed) {
        // "config.json", the default database and crash files resolve beside the executable.
        std::error_code ignored;
        std::filesystem::current_path(vardant::AppPaths::get().package_dir, ignored);
    }
    // One copy of the wiring serves both the run modes and, through the windowed
    // start-up, the worker starters; the Qt application needs main's own argc.
    const auto wiring = std::make_shared<vardant::app::AppWiring>(make_wiring());
    wiring->run_gui = [&argc, argv, workers = wiring.get()](vardant::AppServices& services,
                                                            const std::string& config_path,
                                                            bool allow_multiple) {
        return vardant::app::run_gui(argc, argv, services, config_path, allow_multiple, *workers,
                                     vardant::app::make_ui_wiring());
    };
    wiring->show_startup_failure = [&argc, argv](const std::string& title, const std::string& text) {
        vardant::app::show_startup_failure(argc, argv, title, text);
    };
    vardant::exit_process(vardant::app::main(argc, argv, *wiring));
}
