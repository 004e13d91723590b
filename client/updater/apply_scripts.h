#pragma once
// The texts of the scripts that apply a staged update once the program has
// exited. No value of the machine is written into them: bash gets the folders,
// the executable's name, the log's path and the process id as arguments, cmd
// gets them in its environment and reads them only by delayed expansion, so a
// folder name holding $(...), a backtick, a quote, "%" or "!" stays a name.
// The removal paths are written in; each must pass the accepted-path rule,
// which excludes every character either shell treats specially inside quotes.
#include <string>
#include <vector>

namespace vardant::updater {

// Started as: /bin/bash <script> <APP_DIR> <STAGING> <EXE> <LOG> <PID>
std::string render_unix_apply_script(const std::vector<std::string>& removals);

// Started as "cmd.exe /c <script>" with EXE, APP_DIR, STAGING and LOG in its
// environment. CRLF line ends: cmd's label search is unreliable with bare LF.
std::string render_windows_apply_script(const std::vector<std::string>& removals);

}  // namespace vardant::updater
