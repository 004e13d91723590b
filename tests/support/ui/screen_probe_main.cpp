// vardant-screen-probe: what tests under Xvfb need of the screen without
// ImageMagick.
//   grab OUT.png                          the whole screen of $DISPLAY
//   pixel PNG X Y                         prints #rrggbb
//   count PNG X Y W H #rrggbb [TOL]       pixels within TOL per channel (default 0)
//   bbox PNG X Y W H #rrggbb [TOL]        prints x,y,w,h or none
// PNG "-" reads the screen of $DISPLAY itself, only the pixel or area asked
// for: a poll that checks a spot costs one process and no picture file.
// Exit 0 on success, 2 on bad arguments, 1 when a file cannot be read or written.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <optional>

#include "client/platform/screen_grab.h"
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

// The screen of $DISPLAY, read with the program's own X11 grab (no Qt
// platform to start: a poll costs a few milliseconds): `area` of it, or all of
// it when `area` is empty. Null when the screen cannot be read.
QImage screen_image(const QRect& area) {
    try {
        const auto grabber = vardant::platform::make_x11_screen_grab();
        vardant::platform::ScreenRect rect{area.x(), area.y(), area.width(), area.height()};
        if (area.isEmpty()) rect = grabber->monitors().front();
        QImage image;
        grabber->grab(rect, [&](const vardant::platform::PixelView& view) {
            // Blue, green, red, unused: QImage's RGB32 in memory.
            image = QImage(view.width, view.height, QImage::Format_RGB32);
            for (int row = 0; row < view.height; ++row) {
                std::memcpy(image.scanLine(row), view.data + static_cast<std::size_t>(row) * view.stride,
                            static_cast<std::size_t>(view.width) * 4);
            }
        });
        return image;
    } catch (const vardant::platform::CaptureError& error) {
        std::fprintf(stderr, "cannot read the screen: %s\n", error.what());
        return {};
    }
}

int grab(const QString& out) {
    const QImage image = screen_image({});
    if (image.isNull()) return 1;
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}

// The picture a measurement reads: the file, or for "-" the part of the screen
// that holds `area`, with `origin` set to where that part starts.
QImage source_image(const QString& file, const QRect& area, QPoint& origin) {
    if (file != QLatin1String("-")) {
        const QImage image(file);
        if (image.isNull()) std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
        return image;
    }
    origin = area.topLeft();
    return screen_image(area);
}

int measure(const QStringList& args) {
    const QString& command = args[0];
    QPoint origin;
    if (command == "pixel") {
        if (args.size() != 4) return usage();
        const auto x = to_int(args[2]);
        const auto y = to_int(args[3]);
        if (!x || !y || *x < 0 || *y < 0) return usage();
        const QImage image = source_image(args[1], QRect(*x, *y, 1, 1), origin);
        if (image.isNull()) return 1;
        if (!image.valid(*x - origin.x(), *y - origin.y())) return usage();
        std::printf("%s\n", qPrintable(vardant::test::hex_at(image, *x - origin.x(), *y - origin.y())));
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
    if (area.isEmpty()) return usage();
    const QImage image = source_image(args[1], area, origin);
    if (image.isNull()) return 1;
    const QRect local = area.translated(-origin);
    if (command == "count") {
        std::printf("%d\n", vardant::test::count_color(image, local, color, *tolerance));
        return 0;
    }
    const auto box = vardant::test::color_bbox(image, local, color, *tolerance);
    if (box) {
        const QRect found = box->translated(origin);
        std::printf("%d,%d,%d,%d\n", found.x(), found.y(), found.width(), found.height());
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
    if (args[0] == "grab") return args.size() == 2 ? grab(args[1]) : usage();
    if ((args[0] == "pixel" || args[0] == "count" || args[0] == "bbox") && args.size() >= 2)
        return measure(args);
    return usage();
}
