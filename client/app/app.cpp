#include "client/app/app.h"

#include "client/app/command_line.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/crash_handler.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/failure_text.h"
#include "client/core/logger.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeinfo>

namespace vardant::app {
namespace {

int dispatch(const CommandLine& options, AppConfig& config, const AppWiring& wiring) {
    auto& logger = log::get_logger("App");
    // Never destroyed: daemon threads such as "ocr-scan" may still use the bus
    // and the database after a mode returned, and the process ends by _Exit.
    auto& event_bus = *new EventBus();
    auto& db = *new Database(config.database_path());
    logger.info("Database: {}", config.database_path());
    // The modes without windows have no web clients; the windowed start-up adds its own.
    auto& services = *new AppServices(config, event_bus, db, system_clock(), AppPaths::get());

    if (options.parse) {
        const int status = _run_batch_parse(services, wiring);
        db.close();
        return status;
    }
    if (options.headless) {
        _run_headless(services, wiring);
        return 0;
    }
    if (!wiring.run_gui) {
        logger.error("Windowed mode is not available in this build");
        db.close();
        return 1;
    }
    // From here on the windowed start-up owns the database.
    return wiring.run_gui(services, options.config_path, options.allow_multiple);
}

}  // namespace

int main(int argc, const char* const* argv, const AppWiring& wiring) {
    const auto command_line = parse_command_line(argc, argv, std::cout, std::cerr);
    if (!command_line.options) return command_line.exit_status;
    const CommandLine& options = *command_line.options;

    log::init(options.verbose);
    // Started from a desktop, the windowed program has no terminal: what its
    // windows call "the logs" is this file in its data folder.
    if (!options.parse && !options.headless)
        log::add_log_file(AppPaths::get().package_dir / "data" / "vardant.log");
    crash_handler::install();
    auto& logger = log::get_logger("App");
    try {
        AppConfig* config = nullptr;
        try {
            config = new AppConfig(load_config(options.config_path));  // never destroyed, as the bus
        } catch (const std::exception& error) {
            logger.error("Config load failed: {}", error.what());
            std::cerr << type_name(typeid(error)) << ": " << error.what() << std::endl;
            return 1;
        }
        return dispatch(options, *config, wiring);
    } catch (...) {
        crash_handler::report_current_exception();
        return 1;
    }
}

}  // namespace vardant::app
