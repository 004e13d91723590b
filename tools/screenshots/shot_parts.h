#pragma once
// The whole shot table in child processes: the shots are grouped by the
// fixture folder they need, each group split into parts of a few shots, and
// the parts run side by side, each a run of this tool on its own fake
// service with "--fixtures" and "--only". A walk and a clip report are
// recorded per part and each merged into one.
#include <filesystem>
#include <string>
#include <vector>

namespace vardant::tools {

struct Shot;

struct PartsOptions {
    std::filesystem::path program;
    std::filesystem::path out;
    // Where "Shot::fixture" lies.
    std::filesystem::path fixtures_root;
    // Passed to every part as they are (--clock, --js-host, --mutate ...).
    std::vector<std::string> shared_args;
    // Empty: no walk.
    std::filesystem::path walk;
    // Empty: no clip report file.
    std::filesystem::path clips;
    int workers = 1;
};

// The parts of `shots`, each a list of shots of one fixture folder, in table order.
std::vector<std::vector<const Shot*>> shot_parts(const std::vector<const Shot*>& shots, int workers);

// Runs the parts; prints what each part printed once it ended. False when a part failed.
bool run_parts(const std::vector<const Shot*>& shots, const PartsOptions& options);

}  // namespace vardant::tools
