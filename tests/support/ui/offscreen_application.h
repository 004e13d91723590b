#pragma once
// The one QApplication of a benchmark program, offscreen, made on first use.
#include <QApplication>

namespace vardant::test {

inline QApplication& offscreen_application() {
    static int argc = 1;
    static char name[] = "vardant-bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

}  // namespace vardant::test
