// Benchmarks of the item detail card (built, never run as tests): opening a
// card while the data client holds the lists in memory, navigating in place,
// and the Details builders. Its own main makes the offscreen application first.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/overlay/item_card/detail_item_details.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

// Ids run from offset upwards, while names count from 0 whatever the offset: synthetic("Mob",
// 1500, 10000) gives "Mob 0" with Id 10000 up to "Mob 1499" with Id 11499. The ranges the service
// asks for don't overlap. Records of different types share the same Properties, so their sizes
// differ little except for mobs.
Json synthetic(const std::string& type, int count, int offset) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json record{{"Id", offset + i},
                    {"Name", type + " " + std::to_string(i)},
                    {"Type", type},
                    {"Planet", {{"Name", "Calypso"}}},
                    {"Properties",
                     {{"Type", "Outpost"},
                      {"UsesPerMinute", 60},
                      {"Range", 20},
                      {"Coordinates", {{"Longitude", 1000 + i}, {"Latitude", 2000 + i}}},
                      {"Economy",
                       {{"MaxTT", 100}, {"MinTT", 1}, {"Decay", 0.2}, {"AmmoBurn", 50}, {"Efficiency", 60}}},
                      {"Damage", {{"Cut", 10}, {"Burn", 5}}}}}};
        if (type == "Mob") {
            // A braced list becomes an object only when each element is a pair starting with a
            // string. The outer list here holds two objects, so it becomes an array of two
            // attacks, which both maturities copy.
            const Json attacks{{{"Name", "Primary"}, {"Damage", {{"Cut", 10}, {"Burn", 5}}}},
                               {{"Name", "Secondary"}, {"Damage", {{"Acid", 4}}}}};
            record["Maturities"] = {
                {{"Name", "Young"}, {"Properties", {{"Level", 1}, {"Health", 40}}}, {"Attacks", attacks}},
                {{"Name", "Old"}, {"Properties", {{"Level", 9}, {"Health", 400}}}, {"Attacks", attacks}}};
            // The spawn names its mob by the same text as the record's own Name, and its Id starts
            // at 900000, clear of the list ids.
            record["Spawns"] = {
                {{"Id", 900000 + i},
                 {"Name", "Spawn " + std::to_string(i)},
                 {"Planet", {{"Name", "Calypso"}}},
                 {"Properties", {{"Density", 2}, {"Coordinates", {{"Longitude", 1}, {"Latitude", 2}}}}},
                 {"Maturities",
                  {{{"Maturity", {{"Name", "Young"}, {"Mob", type + " " + std::to_string(i)}}}}}}}};
        }
        list.push_back(std::move(record));
    }
    return list;
}

// A fake serving synthetic lists, and a data client that already holds them.
struct Service {
    // Declared first and so destroyed last: the fixtures and the cache of the members below lie in
    // this directory.
    test::TempDir dir{"vardant-itemoverlay-bench"};
    std::unique_ptr<fake::FakeService> fake;
    AppConfig config;
    std::shared_ptr<api::DataClient> client;

    Service() {
        std::filesystem::create_directories(dir.path() / "service" / "pub");
        auto write = [&](const char* name, const Json& value) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // when write() returns.
            std::ofstream(dir.path() / "service" / "pub" / name) << value.dump();
        };
        write("weapons.json", synthetic("Weapon", 3000, 1));
        write("mobs.json", synthetic("Mob", 1500, 10000));
        // Unlike the two plain arrays above, the locations are an object keyed by planet name.
        write("locations.json", Json{{"Calypso", synthetic("Location", 5000, 20000)}});
        fake::FakeServiceOptions options;
        options.fixtures_dir = dir.path() / "service";
        fake = std::make_unique<fake::FakeService>(options);
        fake->start();
        config.set_api_base_url(fake->public_base());
        config.set_vardant_base_url(fake->site_base());
        api::DataClientOptions client_options;
        client_options.cache_dir = dir.path() / "cache";
        client = std::make_shared<api::DataClient>(config, client_options);
        client->get_weapons();
        client->get_mobs();
        client->get_locations();
    }
    ~Service() {
        // The client is closed while the fake it talks to is still running.
        client->close();
        fake->stop();
    }
    overlay::item_card::DetailOverlayArgs args(Json reference) {
        return {.reference = std::move(reference),
                .config = config,
                .config_path = dir.path() / "config.json",
                .data_client = client,
                .vardant_client = nullptr,
                .manager = nullptr,
                .file_ops = nullptr,
                .url_opener = nullptr,
                .calculators = {}};
    }
};

// Built by the first call and then shared by the benchmarks that open cards, so the lists are
// generated and fetched once per process.
Service& service() {
    static Service instance;
    return instance;
}

// Parallel to kNames: the benchmark's argument indexes both. Each name is the last of its list
// (3000 weapons end at "Weapon 2999"), so the names must follow the counts in Service.
const char* kTypes[] = {"Weapon", "Mob", "Location"};
const char* kNames[] = {"Weapon 2999", "Mob 1499", "Location 4999"};

void BM_OpenCard_Cached(benchmark::State& state) {
    const auto which = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        // The card lives for one iteration, so its construction, the wait for its record and its
        // destruction are all timed.
        overlay::item_card::DetailOverlayWidget card(
            service().args(Json{{"Name", kNames[which]}, {"Type", kTypes[which]}}));
        if (!QTest::qWaitFor([&] { return card.full_record().has_value(); }, 10000))
            state.SkipWithError("no record");
    }
}
BENCHMARK(BM_OpenCard_Cached)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("weapon_mob_location")
    ->Unit(benchmark::kMillisecond);

void BM_Navigate_Cached(benchmark::State& state) {
    overlay::item_card::DetailOverlayWidget card(
        service().args(Json{{"Name", "Weapon 0"}, {"Type", "Weapon"}}));
    int i = 0;
    for (auto _ : state) {
        // Cycles through "Weapon 1" to "Weapon 2998" and back to 1, so no step navigates to the
        // item already shown, not even the first, which leaves "Weapon 0".
        const std::string name = "Weapon " + std::to_string(1 + (i++ % 2998));
        card.navigate_to(Json{{"Name", name}, {"Type", "Weapon"}});
        if (!QTest::qWaitFor(
                [&] { return card.full_record().has_value() && (*card.full_record())["Name"] == name; },
                10000))
            state.SkipWithError("no record");
    }
}
BENCHMARK(BM_Navigate_Cached)->Unit(benchmark::kMillisecond);

// Needs neither the service nor a card: page_type picks the builder, type shapes the record, and
// the link callback does nothing. The page is deleted within the iteration, so its destruction
// counts too.
void BM_DetailsBuilder(benchmark::State& state, const char* page_type, const char* type) {
    const Json record = synthetic(type, 1, 1)[0];
    const auto builder = overlay::item_card::details_builder_for(page_type);
    for (auto _ : state) {
        std::unique_ptr<QWidget> page(builder(record, page_type, [](const Json&) {}));
        benchmark::DoNotOptimize(page.get());
    }
}
BENCHMARK_CAPTURE(BM_DetailsBuilder, weapons, "weapons", "Weapon")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DetailsBuilder, mobs, "mobs", "Mob")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DetailsBuilder, locations, "locations", "Location")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DetailsBuilder, items, "items", "Strongbox")->Unit(benchmark::kMicrosecond);

long rss_kib() {
    std::ifstream status("/proc/self/status");
    // "VmRSS:" is six characters long; stol skips the blanks after it and stops before the unit,
    // so "VmRSS:   51200 kB" gives 51200. Without such a line the result is 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The resident size after 200 cards were opened and closed (closed cards are deleted).
void BM_Memory_200Cards(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            // On the heap, because deleteLater() below hands the deletion to Qt.
            auto* card = new overlay::item_card::DetailOverlayWidget(
                service().args(Json{{"Name", "Mob " + std::to_string(i)}, {"Type", "Mob"}}));
            (void)QTest::qWaitFor([&] { return card->full_record().has_value(); }, 10000);
            card->close();
            card->deleteLater();
        }
        // deleteLater() only posts an event; this delivers those still pending, so the size is
        // read after the last cards are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The size of the whole process, with the service and its lists, not the growth caused by the
    // cards.
    state.counters["rss_kib"] = static_cast<double>(rss_kib());
}
// A single iteration keeps the figure at exactly 200 cards.
BENCHMARK(BM_Memory_200Cards)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant
