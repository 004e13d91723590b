#pragma once
// The main of a widget benchmark: the styled application on the offscreen
// platform with one 1920x1080 screen, then the benchmarks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStyleFactory>

#include "client/ui/theme.h"

namespace vardant::bench {

// Before the application exists: the offscreen platform with one screen.
// `source_dir`: the source tree, where the screen layout lies.
inline void use_offscreen_screen(const char* source_dir) {
    qputenv("QT_QPA_PLATFORM",
            QByteArray("offscreen:configfile=") + source_dir + "/tests/ui/qpa/one_screen.json");
}

// The program's look on the application.
inline void style_application(QApplication& app) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(ui::theme::get_stylesheet());
}

inline int run_offscreen_benchmarks(int argc, char** argv, const char* source_dir) {
    use_offscreen_screen(source_dir);
    QApplication app(argc, argv);
    style_application(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vardant::bench
