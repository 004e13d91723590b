// Building the profile and society cards' pages from a reply, on the GUI
// thread (offscreen): Jane's seven pages from a large reply, the globals page
// and a society's Members tab of 500.
#include <QApplication>
#include <QStackedWidget>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/overlay/community/society_overlay.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/offscreen_application.h"

namespace vardant {
namespace {

// Each benchmark below calls this before it builds a card, because Qt widgets need a QApplication
// to exist first. The library may enter a benchmark function several times while it settles on an
// iteration count, so log::init() runs again on each entry.
QApplication& application() {
    QApplication& app = test::offscreen_application();
    log::init(false);
    return app;
}

// The four lists are not declared up front: operator[] creates a missing key as null, and the
// first push_back() turns that null into an array. A list therefore exists in the reply only if
// its loop runs at least once.
Json large_profile() {
    Json reply{{"profile",
                {{"id", 7},
                 {"euName", "Jane Doe"},
                 {"discordName", "jane.d"},
                 {"society", {{"name", "Iron Wolves"}, {"abbreviation", "IW"}}},
                 {"societyId", 3},
                 {"biographyHtml", "<p>Hunter and crafter</p>"},
                 {"defaultTab", "Orders"}}},
               {"scores", {{"total", 1234}, {"totalRank", 5}, {"monthly", 56}}},
               {"permissions", {{"isOwner", true}}}};
    for (int i = 0; i < 100; ++i) {
        // The modulos vary the rows: order 0 is a stale SELL with quantity 0 and markup 100, order
        // 1 an active BUY with quantity 1 and markup 101. 34 of the 100 orders are stale.
        reply["orders"].push_back({{"type", i % 2 ? "BUY" : "SELL"},
                                   {"item_name", "Item " + std::to_string(i)},
                                   {"markup", 100 + i},
                                   {"quantity", i % 5},
                                   {"item_type", "Weapon"},
                                   {"planet", "Calypso"},
                                   {"computed_state", i % 3 ? "active" : "stale"},
                                   {"item_id", 1000 + i}});
    }
    // Six type names are shared by 50 services, so "Kind 0" and "Kind 1" come nine times and the
    // other four eight times.
    for (int i = 0; i < 50; ++i)
        reply["services"].push_back({{"type", "Kind " + std::to_string(i % 6)},
                                     {"id", i},
                                     {"title", "Service " + std::to_string(i)}});
    for (int i = 0; i < 20; ++i) {
        reply["shops"].push_back(
            {{"id", i}, {"name", "Shop " + std::to_string(i)}, {"planet_name", "Calypso"}});
        // Prices run from 0.0 to 28.5 (1.5 * 19), so the first rental has a price of zero.
        reply["rentals"].push_back(
            {{"id", i}, {"title", "Rental " + std::to_string(i)}, {"price_per_day", 1.5 * i}});
    }
    return reply;
}

Json globals_reply() {
    Json reply{{"summary",
                {{"total_count", 12},
                 {"total_value", 1500.4},
                 {"hof_count", 2},
                 {"kill_count", 7},
                 {"team_kill_count", 1},
                 {"deposit_count", 3},
                 {"craft_count", 1}}}};
    // The first target has zero kills and zero value; the last, "Mob 7", has 7 kills worth 70.0.
    for (int i = 0; i < 8; ++i)
        reply["hunting"].push_back(
            {{"target", "Mob " + std::to_string(i)}, {"kills", i}, {"total_value", 10.0 * i}});
    // Json::array() spells out that this is a list holding one object, which a bare brace list
    // would leave to the library's guess between array and object.
    reply["mining"]["resources"] =
        Json::array({Json{{"target", "Stone"}, {"finds", 3}, {"total_value", 150.0}}});
    // The key is present with an empty list, which is a different input from a missing key.
    reply["crafting"]["items"] = Json::array();
    return reply;
}

// A card without a client: its first fetch answers "nothing" at once, after
// which the benchmark hands it replies of its own.
template <class Card>
std::unique_ptr<Card> quiet_card(AppConfig& config, const std::filesystem::path& path,
                                 const std::string& name) {
    auto card =
        std::make_unique<Card>(overlay::community::ProfileOverlayArgs{name, config, path, nullptr, nullptr});
    // Waits for the fetch begun by the constructor: events are pumped until no listed thread is
    // alive, so nothing from it can overlap the timed loop.
    while (!active_threads().empty() && std::any_of(active_threads().begin(), active_threads().end(),
                                                    [](const ThreadInfo& t) { return t.alive; }))
        QCoreApplication::processEvents();
    // A thread may post its result just before it ends, and the loop above can stop with that
    // event still queued. One more round delivers it before the benchmark sends its own reply.
    QCoreApplication::processEvents();
    return card;
}

void BM_ProfilePages(benchmark::State& state) {
    application();
    test::TempDir dir;
    AppConfig config;
    // The card is declared after the folder and the config it is built from, so it is destroyed
    // before them.
    auto card =
        quiet_card<overlay::community::ProfileOverlayWidget>(config, dir.path() / "config.json", "Jane Doe");
    const Json reply = large_profile();
    for (auto _ : state) {
        // The signal is emitted by hand, so the figure holds the handling of a reply and no
        // fetching or parsing.
        emit card->profile_loaded(reply);
        benchmark::DoNotOptimize(card->content_stack()->count());
        // Objects given to deleteLater() are freed when their DeferredDelete event is delivered,
        // and no event loop runs here to do that. Sending those events between passes keeps old
        // objects from piling up, and the paused timer keeps their cost out of the figure.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProfilePages)->Unit(benchmark::kMillisecond);

void BM_GlobalsPage(benchmark::State& state) {
    application();
    test::TempDir dir;
    AppConfig config;
    auto card =
        quiet_card<overlay::community::ProfileOverlayWidget>(config, dir.path() / "config.json", "Jane Doe");
    // The profile is loaded once, untimed, so that the globals reply arrives at a card that
    // already has its profile.
    emit card->profile_loaded(large_profile());
    const Json reply = globals_reply();
    for (auto _ : state) {
        emit card->globals_loaded(reply);
        // Deferred deletions are flushed off the clock, as in BM_ProfilePages.
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlobalsPage)->Unit(benchmark::kMillisecond);

void BM_SocietyMembers500(benchmark::State& state) {
    application();
    test::TempDir dir;
    AppConfig config;
    auto card = quiet_card<overlay::community::SocietyOverlayWidget>(config, dir.path() / "config.json",
                                                                     "Iron Wolves");
    Json reply{{"society", {{"name", "Iron Wolves"}, {"abbreviation", "IW"}, {"leader_id", 7}}},
               {"isLeader", false},
               {"isMember", true}};
    // The ids run from 0 to 499, so the leader_id of 7 above belongs to one of the listed members,
    // "Member 7".
    for (int i = 0; i < 500; ++i)
        reply["members"].push_back({{"id", i}, {"eu_name", "Member " + std::to_string(i)}});
    for (auto _ : state) {
        emit card->society_loaded(reply);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SocietyMembers500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant

// Expands to main(), which runs the benchmarks registered by the BENCHMARK lines. A program can
// hold it once.
BENCHMARK_MAIN();
