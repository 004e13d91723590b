#pragma once
// The main of a widget benchmark: the styled application on the offscreen
// platform with one 1920x1080 screen, then the benchmarks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStyleFactory>

#include "client/ui/theme.h"

namespace vardant::bench {

// `source_dir`: the source tree, where the screen layout lies.
inline int run_offscreen_benchmarks(int argc, char** argv, const char* source_dir) {
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=") + source_dir + "/tests/ui/qpa/one_screen.json");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(ui::theme::get_stylesheet());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vardant::bench
