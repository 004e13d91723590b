#pragma once
// The subcommands of vardant-ocr-tool. Each adds itself to the command line
// and, when chosen, sets the exit status it ended with.
#include <CLI/CLI.hpp>

namespace vardant::tools {

void add_stpk_commands(CLI::App& app, int& status);
void add_window_commands(CLI::App& app, int& status);
void add_image_commands(CLI::App& app, int& status);
void add_refdata_command(CLI::App& app, int& status);
void add_scene_commands(CLI::App& app, int& status);
void add_read_commands(CLI::App& app, int& status);

}  // namespace vardant::tools
