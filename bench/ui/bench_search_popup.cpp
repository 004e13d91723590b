// Filling the results popup with a full list (20 rows in four groups), as the
// title bar does for every completed search. A figure, not a target.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <nlohmann/json.hpp>

#include "client/ui/shell/search_popup.h"

namespace {

void BM_SetResultsTwentyRows(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vardant::Json results = vardant::Json::array();
    int score = 999;
    for (const char* type : {"Weapon", "Mob", "Skill", "Pet"}) {
        for (int i = 0; i < 5; ++i) {
            results.push_back({{"Name", std::string("Long ") + type + " " + std::to_string(i)},
                               {"Type", type},
                               {"_score", score--}});
        }
    }
    vardant::ui::SearchResultsPopup popup;
    for (auto _ : state) {
        popup.set_results(results, "lo");
        // The rows replaced last time are deleted here, as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

BENCHMARK(BM_SetResultsTwentyRows)->Unit(benchmark::kMillisecond);

}  // namespace
