// A record, not a benchmark: the wiki page's warm-up over about 50 MB of
// generated weapons and materials served by the standalone fake (so this
// process holds only the client's copies), then a visit of all 36 leaves,
// then the next warm-up pass, which compares every list with the one each
// table shows. Prints the wall and CPU time and the peak resident memory of
// both passes, and the resident memory after the visits. Run by hand.
#include <QApplication>
#include <QTest>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/process_memory.h"
#include "bench/ui/offscreen_benchmarks.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/data/wiki_columns.h"
#include "client/data/wiki_links.h"
#include "client/platform/process.h"
#include "client/ui/pages/wiki/wiki_page.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vardant;
using WallClock = std::chrono::steady_clock;

// As compact JSON, 60,000 generated weapons make about 25 MB and 180,000
// materials about 25 MB more.
constexpr int kWeapons = 60000;
constexpr int kMaterials = 180000;

// Writes `count` seeded records of `page_type` to `file` through the wiki
// tool, in a process of its own so that making them leaves this process's
// memory as it was.
bool write_list(const std::filesystem::path& file, const char* page_type, int count) {
    test::ProcessRunner tool(test::ProcessOptions{
        VARDANT_WIKI_TOOL, {"generate", page_type, std::to_string(count), file.string()}, {}, {}});
    return tool.wait_for_exit(std::chrono::minutes(5)) == 0;
}

// Where a leaf is in the category tree: ["Weapons"], ["Tools","Refiners"],
// ["Medical Tools","Medical Tools"].
QStringList leaf_path(std::string_view leaf) {
    const auto text = [](std::string_view t) {
        return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    };
    QStringList top;
    const auto search = [&](std::span<const data::WikiCategory> categories) -> QStringList {
        for (const auto& category : categories) {
            for (const auto& sub : category.subcategories) {
                if (sub.title == leaf) return {text(category.title), text(leaf)};
            }
            if (category.title == leaf && category.subcategories.empty()) top = {text(leaf)};
        }
        return {};
    };
    for (const auto& path : {search(data::ITEMS_CATEGORIES), search(data::INFO_CATEGORIES)}) {
        if (!path.isEmpty()) return path;
    }
    return top;
}

struct PassMark {
    WallClock::time_point wall = WallClock::now();
    std::clock_t cpu = std::clock();
    bool peak_reset = bench::reset_peak();
    const double resident_before = bench::status_mib("VmRSS");

    void print(const char* what) const {
        const double wall_s = std::chrono::duration<double>(WallClock::now() - wall).count();
        const double cpu_s = static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
        std::cout << what << ": wall " << wall_s << " s, CPU " << cpu_s
                  << " s (all threads of this process), "
                  << "resident before " << resident_before << " MiB, after " << bench::status_mib("VmRSS")
                  << " MiB, peak " << bench::status_mib("VmHWM") << " MiB, heap in use "
                  << bench::heap_in_use_mib() << " MiB"
                  << (peak_reset ? "" : " (peak since the start: clear_refs refused)") << std::endl;
    }
};

size_t weapon_fetches(test::FakeServiceProcess& fake) {
    const std::string out = fake.process().stdout_text();
    size_t count = 0;
    for (size_t at = out.find("GET /pub/weapons "); at != std::string::npos;
         at = out.find("GET /pub/weapons ", at + 1))
        ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    bench::use_offscreen_screen(VARDANT_SOURCE_DIR);
    QApplication app(argc, argv);
    bench::style_application(app);
    log::init(false);
    test::ScopedHome home("vardant-wiki-record");
    test::TempDir dir;

    const auto service = dir.path() / "service";
    std::filesystem::copy(test::fixture_path("wiki/service"), service,
                          std::filesystem::copy_options::recursive);
    if (!write_list(service / "pub/weapons.json", "weapons", kWeapons) ||
        !write_list(service / "pub/materials.json", "materials", kMaterials)) {
        std::cerr << "the wiki tool could not write the generated lists" << std::endl;
        return 1;
    }
    std::cout << "served: " << kWeapons << " weapons and " << kMaterials
              << " materials (about 50 MB as the fake sends them), the other 34 lists from the wiki fixtures"
              << std::endl;

    test::FakeServiceProcess fake({}, std::chrono::seconds(10), service);
    AppConfig config;
    config.set_api_base_url(fake.site_base() + "/pub");
    config.set_vardant_base_url(fake.site_base());
    api::DataClientOptions options;
    options.cache_dir = dir.path() / "cache";
    auto client = std::make_shared<api::DataClient>(config, options);

    ui::WikiPageArgs args;
    args.data_client = client;
    args.config = &config;
    // Long enough for the visits to end before the second pass starts.
    args.timing.warmup_interval = std::chrono::seconds(60);

    const PassMark first;
    ui::WikiPage page(args);
    page.resize(1052, 645);
    page.show();
    if (!QTest::qWaitFor([&] { return page.warmup_passes() >= 1; }, 300000)) {
        std::cerr << "the first warm-up pass did not end within 5 minutes" << std::endl;
        return 1;
    }
    first.print("first warm-up pass (cold cache)");

    const auto visits_began = WallClock::now();
    int visited = 0;
    for (const auto& leaf : data::LEAF_DATA_MAP) {
        const QStringList path = leaf_path(leaf.leaf);
        if (path.isEmpty()) {
            std::cout << "no card leads to " << leaf.leaf << std::endl;
            continue;
        }
        page.navigate_to(path);
        if (!QTest::qWaitFor([&] { return page.leaf_table(path.back()) != nullptr; }, 60000)) {
            std::cout << "the table of " << leaf.leaf << " did not appear" << std::endl;
            continue;
        }
        ++visited;
    }
    QApplication::processEvents();
    std::cout << "after visiting " << visited << " of 36 leaves ("
              << std::chrono::duration<double>(WallClock::now() - visits_began).count() << " s): resident "
              << bench::status_mib("VmRSS") << " MiB, peak so far " << bench::status_mib("VmHWM") << " MiB"
              << std::endl;
    // What the visits left free but kept goes back, as a warm-up pass does at its end.
    platform::release_free_memory();
    std::cout << "after visiting, free memory given back: resident " << bench::status_mib("VmRSS")
              << " MiB, heap in use " << bench::heap_in_use_mib() << " MiB" << std::endl;
    if (page.warmup_passes() > 1 || weapon_fetches(fake) > 1)
        std::cout << "(the second pass began during the visits)\n";

    if (!QTest::qWaitFor([&] { return weapon_fetches(fake) >= 2; }, 120000)) {
        std::cerr << "the second warm-up pass did not start" << std::endl;
        return 1;
    }
    const PassMark second;
    if (!QTest::qWaitFor([&] { return page.warmup_passes() >= 2; }, 300000)) {
        std::cerr << "the second warm-up pass did not end within 5 minutes" << std::endl;
        return 1;
    }
    second.print("second pass (expired cache, every list compared with its table's)");
    std::cout << "resident at the end: " << bench::status_mib("VmRSS") << " MiB" << std::endl;
    page.cleanup();
    client->close();
    return 0;
}
