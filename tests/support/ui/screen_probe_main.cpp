// vardant-screen-probe: what tests under Xvfb need of the screen without
// ImageMagick.
//   grab OUT.png                          the whole screen of $DISPLAY
//   pixel PNG X Y                         prints #rrggbb
//   count PNG X Y W H #rrggbb [TOL]       pixels within TOL per channel (default 0)
//   bbox PNG X Y W H #rrggbb [TOL]        prints x,y,w,h or none
// Exit 0 on success, 2 on bad arguments, 1 when a file cannot be read or written.
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "tests/support/ui/image_colors.h"

namespace {

int usage() {
    std::fputs(
        "usage: vardant-screen-probe grab OUT.png\n"
        "       vardant-screen-probe pixel PNG X Y\n"
        "       vardant-screen-probe count PNG X Y W H #rrggbb [TOL]\n"
        "       vardant-screen-probe bbox PNG X Y W H #rrggbb [TOL]\n",
        stderr);
    return 2;
}

std::optional<int> to_int(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

int grab(int argc, char** argv, const QString& out) {
    // The screen of $DISPLAY, whatever platform the caller's environment names.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        std::fputs("no screen\n", stderr);
        return 1;
    }
    if (!screen->grabWindow(0).save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

int measure(const QStringList& args) {
    const QString& command = args[0];
    const QImage image(args[1]);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    if (command == "pixel") {
        if (args.size() != 4) return usage();
        const auto x = to_int(args[2]);
        const auto y = to_int(args[3]);
        if (!x || !y || !image.valid(*x, *y)) return usage();
        std::printf("%s\n", qPrintable(vardant::test::hex_at(image, *x, *y)));
        return 0;
    }
    if (args.size() != 7 && args.size() != 8) return usage();
    std::optional<int> numbers[4];
    for (int i = 0; i < 4; ++i) numbers[i] = to_int(args[2 + i]);
    const std::optional<int> tolerance = args.size() == 8 ? to_int(args[7]) : std::optional<int>(0);
    const QColor color = QColor::fromString(args[6]);
    for (const auto& number : numbers) {
        if (!number) return usage();
    }
    if (!tolerance || *tolerance < 0 || !color.isValid() || !args[6].startsWith('#')) return usage();
    const QRect area(*numbers[0], *numbers[1], *numbers[2], *numbers[3]);
    if (command == "count") {
        std::printf("%d\n", vardant::test::count_color(image, area, color, *tolerance));
        return 0;
    }
    const auto box = vardant::test::color_bbox(image, area, color, *tolerance);
    if (box) {
        std::printf("%d,%d,%d,%d\n", box->x(), box->y(), box->width(), box->height());
    } else {
        std::printf("none\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) return usage();
    if (args[0] == "grab") return args.size() == 2 ? grab(argc, argv, args[1]) : usage();
    if ((args[0] == "pixel" || args[0] == "count" || args[0] == "bbox") && args.size() >= 2)
        return measure(args);
    return usage();
}
