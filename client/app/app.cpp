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
#include <filesystem>
#include <iostream>
#include <memory>
#include <typeinfo>

namespace vardant::app {
namespace {

bool is_windowed(const CommandLine& options) { return !options.parse && !options.headless; }

// Paths in the user's words: absolute, so the user finds the file whatever the working folder was.
std::string shown_path(const std::filesystem::path& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return (error ? path : absolute).lexically_normal().string();
}

// Only the windowed mode can be sure of a screen; the others have only their log.
void tell_windowed_user(const CommandLine& options, const AppWiring& wiring, const std::string& title,
                        const std::string& text) {
    if (!is_windowed(options) || !wiring.show_startup_failure) return;
    wiring.show_startup_failure(title, text);
}

std::string settings_failure_text(const std::string& config_path, const std::string& reason) {
    return "The settings file could not be loaded:\n" + shown_path(config_path) + "\n\n" + reason +
           "\n\nCorrect or remove that setting in the file, then start Vardant again.";
}

std::string database_failure_text(const std::string& database_path, const std::string& reason,
                                  const std::string& config_path) {
    return "The database could not be opened:\n" + shown_path(database_path) + "\n\n" + reason +
           "\n\nThe file was left as it is. Move it elsewhere, or name another file as database_path in " +
           shown_path(config_path) + ", then start Vardant again.";
}

StartupNotice unreadable_settings_notice(const std::string& config_path, const ConfigLoadNotes& notes) {
    return StartupNotice{"Settings Not Read",
                         "The settings file could not be read:\n" + shown_path(config_path) +
                             "\n\nIt was kept unchanged as:\n" + shown_path(*notes.kept_unreadable) + "\n\n" +
                             (notes.from_backup ? "Vardant started with the settings of its backup."
                                                : "Vardant started with the default settings.")};
}

// Null when the file cannot be used as the database; it is then left as it was.
Database* open_database(const CommandLine& options, const AppConfig& config, const AppWiring& wiring) {
    const std::string path = config.database_path();
    try {
        return new Database(path);
    } catch (const std::exception& error) {
        log::get_logger("App").error("Database open failed: {}: {}", path, error.what());
        tell_windowed_user(options, wiring, "Database Error",
                           database_failure_text(path, error.what(), options.config_path));
        return nullptr;
    }
}

int dispatch(const CommandLine& options, AppConfig& config, const ConfigLoadNotes& notes,
             const AppWiring& wiring) {
    auto& logger = log::get_logger("App");
    // Never destroyed: daemon threads such as "ocr-scan" may still use the bus
    // and the database after a mode returned, and the process ends by _Exit.
    auto& event_bus = *new EventBus();
    Database* opened = open_database(options, config, wiring);
    if (!opened) return 1;
    auto& db = *opened;
    logger.info("Database: {}", config.database_path());
    // The modes without windows have no web clients; the windowed start-up adds its own.
    auto& services = *new AppServices(config, event_bus, db, system_clock(), AppPaths::get());
    if (notes.kept_unreadable)
        services.add_startup_notice(unreadable_settings_notice(options.config_path, notes));

    if (options.parse) {
        const int status = run_batch_parse(services, wiring);
        db.close();
        return status;
    }
    if (options.headless) {
        run_headless(services, wiring);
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
    if (is_windowed(options)) log::add_log_file(AppPaths::get().package_dir / "data" / "vardant.log");
    crash_handler::install();
    auto& logger = log::get_logger("App");
    try {
        AppConfig* config = nullptr;
        ConfigLoadNotes notes;
        try {
            config = new AppConfig(load_config(options.config_path, notes));  // never destroyed, as the bus
        } catch (const std::exception& error) {
            logger.error("Config load failed: {}", error.what());
            std::cerr << type_name(typeid(error)) << ": " << error.what() << std::endl;
            tell_windowed_user(options, wiring, "Settings Error",
                               settings_failure_text(options.config_path, error.what()));
            return 1;
        }
        return dispatch(options, *config, notes, wiring);
    } catch (...) {
        crash_handler::report_current_exception();
        return 1;
    }
}

}  // namespace vardant::app
