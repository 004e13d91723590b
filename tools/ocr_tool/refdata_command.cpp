// "refdata": loads the skill list and the rank table as the scanner does.
#include "client/api/http_client.h"
#include "client/core/logger.h"
#include "client/ocr/rank_verifier.h"
#include "client/ocr/reference_cache.h"
#include "client/ocr/reference_http_fetcher.h"
#include "client/ocr/skill_matcher.h"
#include "tools/ocr_tool/ocr_tool_commands.h"

#include <iostream>

using namespace vardant::api;

namespace vardant::tools {
namespace {

// base starts with the library's own address, so --base is needed only to point at another
// service.
struct RefdataOptions {
    std::string base = ocr::REFERENCE_API_BASE;
    std::string data_dir;
    bool verbose = false;
};

int refdata(const RefdataOptions& options) {
    // An empty --data-dir means the default folder; both caches are looked up in the same one.
    const std::filesystem::path dir =
        options.data_dir.empty() ? ocr::reference_data_dir() : std::filesystem::path(options.data_dir);
    auto client = std::make_shared<api::HttpClient>();
    const auto fetcher = ocr::http_reference_fetcher(client);
    const ocr::SkillMatcher skills(fetcher, dir / "skill_reference.json", options.base);
    const ocr::RankVerifier ranks(fetcher, dir / "skill_ranks.json", options.base);
    // The counts are the whole result: the status is 0 whatever they are, so a table that came out
    // empty shows as 0 in this line and not in the exit status.
    std::cout << "skills=" << skills.get_all_skills().size() << " ranks=" << ranks.ranks().size() << "\n";
    return 0;
}

}  // namespace

void add_refdata_command(CLI::App& app, int& status) {
    auto options = std::make_shared<RefdataOptions>();
    auto* command =
        app.add_subcommand("refdata", "Load the skill list and rank table, fetching stale caches");
    command->add_option("--base", options->base, "Public data API base address");
    command->add_option("--data-dir", options->data_dir,
                        "Folder of the caches (default: the package's data)");
    command->add_flag("--verbose", options->verbose, "Log what is fetched and cached");
    command->callback([options, &status] {
        // Logging is set up before the tables are built, so that it covers their loading. Unlike
        // in the read commands, this happens without --verbose too, with false passed.
        log::init(options->verbose);
        status = refdata(*options);
    });
}

}  // namespace vardant::tools
