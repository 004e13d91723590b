// vardant-ocr-tool: a developer tool for the screen reader's inputs.
#include "client/core/logger.h"
#include "tools/ocr_tool/ocr_tool_commands.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app(
        "Developer tool for the screen reader's template packs, window lookup, captures and reference data",
        "vardant-ocr-tool");
    app.require_subcommand(1);
    // The subcommands keep a reference to this and write it during parsing, so it must live until
    // parse has returned.
    int status = 0;
    vardant::tools::add_stpk_commands(app, status);
    vardant::tools::add_window_commands(app, status);
    vardant::tools::add_image_commands(app, status);
    vardant::tools::add_refdata_command(app, status);
    vardant::tools::add_scene_commands(app, status);
    vardant::tools::add_read_commands(app, status);
    // The chosen command runs inside parse, so its exceptions arrive here too. ParseError is
    // itself a std::exception and has to be caught first, or help and usage errors would end as
    // plain errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
        return 1;
    }
    vardant::log::flush();
    return status;
}
