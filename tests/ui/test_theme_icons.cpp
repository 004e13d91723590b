// The style sheet as widgets show it, the icon renderer and the logo loader.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/core/app_paths.h"
#include "client/ui/icons.h"
#include "client/ui/theme.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"
#include "tests/support/ui/qt_print.h"

namespace vardant::ui {
namespace {

namespace fs = std::filesystem;
using test::count_color;
using test::hex_at;

// Paints the widget as the user would see it, styled by the application sheet.
QImage shot(QWidget& widget, QSize size) {
    widget.resize(size);
    // Style rules are normally applied when a widget is first shown. These widgets never are, so
    // the sheet is applied here before the grab.
    widget.ensurePolished();
    return widget.grab().toImage();
}

// A package folder whose assets are the given files copied from client/assets.
struct PackageDir {
    explicit PackageDir(const std::vector<std::string>& assets) {
        // Made even for an empty list, so "files missing" means an empty assets folder and not an
        // absent one.
        fs::create_directories(dir.path() / "assets");
        const fs::path source = test::env_path("VARDANT_SOURCE_DIR") / "client" / "assets";
        for (const auto& name : assets) fs::copy_file(source / name, dir.path() / "assets" / name);
    }
    // Declared before paths, which is built from it; on the way out paths goes first, while the
    // folder still exists.
    test::TempDir dir{"vardant-theme"};
    ScopedAppPaths paths{AppPaths{dir.path(), std::nullopt}};
};

// Label fonts from the first rules to the last ones, so a rule the parser
// choked on (which drops everything after it) shows up too.
TEST(Theme, LabelFontsFollowTheirObjectNames) {
    struct Case {
        const char* object_name;
        int pixel_size;
        bool bold;
    };
    // The empty name matches no rule for a named label, so that case shows the base font.
    const Case cases[] = {
        {"", theme::FONT_SIZE, false}, {theme::PAGE_HEADER_OBJECT_NAME, 18, true},
        {"summaryValue", 16, true},    {"splashTitle", 20, true},
        {"splashStatus", 12, false},
    };
    QWidget page;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object_name);
        auto* label = new QLabel(QStringLiteral("Settings"), &page);
        // The name has to be set before the label is polished, because that is when the rules for
        // it are looked up.
        label->setObjectName(c.object_name);
        label->ensurePolished();
        EXPECT_EQ(label->font().pixelSize(), c.pixel_size);
        EXPECT_EQ(label->font().bold(), c.bold);
    }
}

TEST(Theme, LabelsDrawNoBackgroundOverTheSidebar) {
    QFrame sidebar;  // a plain QWidget draws no border from a sheet
    sidebar.setObjectName(QStringLiteral("iconSidebar"));
    auto* layout = new QVBoxLayout(&sidebar);
    // The 4 px margin on the right keeps the label off the border line that is checked below.
    layout->setContentsMargins(0, 0, 4, 0);
    // An empty text, so the pixel at the label's centre can only be background.
    auto* label = new QLabel(QString(), &sidebar);
    label->setMinimumSize(40, 40);
    layout->addWidget(label);
    const QImage image = shot(sidebar, QSize(48, 60));
    const QPoint inside = label->geometry().center();
    // The sidebar's dark surface shows through; the QWidget rule would give #222222.
    EXPECT_EQ(hex_at(image, inside.x(), inside.y()), QString(theme::MAIN_DARK));
    // Its right border line.
    ASSERT_EQ(image.width(), 48);
    // In an image 48 px wide the last column is 47; the assertion above guards that index.
    EXPECT_EQ(hex_at(image, 47, 30), QString(theme::BORDER));
}

TEST(Theme, ButtonsKeepTheirSurfaceAndGreyTheirTextWhenDisabled) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        // Wide letters with upright stems give enough solid pixels of the text colour to count.
        QPushButton button(QStringLiteral("MMMMMMMM"));
        button.setEnabled(enabled);
        const QImage image = shot(button, QSize(160, 40));
        // A spot close to the left edge at half height, clear of the area where the text is
        // counted.
        EXPECT_EQ(hex_at(image, 6, 20), QString(theme::SECONDARY));
        const QRect text_area(10, 5, 140, 30);
        // Anti-aliased white text also yields some #555555 pixels, so the
        // disabled look is told by the missing white.
        EXPECT_EQ(count_color(image, text_area, QColor(theme::TEXT), 16) > 0, enabled);
        // Each state must also show its own text colour. Without this the disabled case would pass
        // with no text drawn at all.
        EXPECT_GT(count_color(image, text_area, QColor(enabled ? theme::TEXT : theme::DISABLED)), 0);
    }
}

TEST(Theme, ReadOnlyLineEditShowsMutedTextOnTheRaisedSurface) {
    struct Case {
        bool read_only;
        const char* background;
        const char* text;
    };
    for (const Case& c :
         {Case{false, theme::MAIN_DARK, theme::TEXT}, Case{true, theme::SECONDARY, theme::TEXT_MUTED}}) {
        SCOPED_TRACE(c.read_only ? "read-only" : "editable");
        QLineEdit edit(QStringLiteral("MMMMMMMM"));
        edit.setReadOnly(c.read_only);
        const QImage image = shot(edit, QSize(200, 32));
        // Four pixels from the right edge, beyond the end of the text, so only the background is
        // seen there.
        EXPECT_EQ(hex_at(image, 196, 16), QString(c.background));
        EXPECT_GT(count_color(image, QRect(4, 4, 150, 24), QColor(c.text)), 0);
    }
}

TEST(Theme, SheetNamesTheArrowFilesByAbsolutePathWithForwardSlashes) {
    // No files are copied, so the sheet must name the arrows whether or not they exist.
    PackageDir package({});
    const QString sheet = theme::get_stylesheet();
    // generic_string() writes forward slashes on every platform; in a style sheet a backslash
    // would start an escape.
    const QString folder = QString::fromStdString((package.dir.path() / "assets").generic_string());
    EXPECT_TRUE(sheet.contains(QStringLiteral("url(\"%1/arrow-up.svg\")").arg(folder)))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("url(\"%1/arrow-down.svg\")").arg(folder)));
    EXPECT_FALSE(sheet.contains(QLatin1Char('\\')));
    EXPECT_EQ(theme::asset_path("logo.png"), folder + QStringLiteral("/logo.png"));
}

// The spin box's up button: right edge, upper half.
int arrow_pixels(const QImage& spin_box) {
    // For the 120 by 32 box used below this is the area from (104, 2), 14 px wide and 14 px high.
    const QRect up_button(spin_box.width() - 16, 2, 14, spin_box.height() / 2 - 2);
    // The wide tolerance of 40 lets the softened edge pixels of so small an arrow count as well.
    return count_color(spin_box, up_button, QColor(theme::TEXT_MUTED), 40);
}

TEST(Theme, SpinBoxPaintsWithAndWithoutItsArrowFiles) {
    struct Case {
        std::vector<std::string> assets;
        bool arrow_shown;
    };
    for (const Case& c : {Case{{"arrow-up.svg", "arrow-down.svg"}, true}, Case{{}, false}}) {
        SCOPED_TRACE(c.arrow_shown ? "files present" : "files missing");
        PackageDir package(c.assets);
        QSpinBox spin_box;
        // The sheet is made after the package folder is in place, so its arrow addresses point
        // into that folder, and it is set on the box itself to take the place of the application's
        // arrow rules.
        spin_box.setStyleSheet(theme::get_stylesheet());
        spin_box.setValue(42);
        const QImage image = shot(spin_box, QSize(120, 32));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(hex_at(image, 20, 16), QString(theme::MAIN_DARK));
        // With a 120 by 32 image this is (116, 26), in the lower button. Its surface must be
        // painted even when the arrow files are missing.
        EXPECT_EQ(hex_at(image, image.width() - 4, image.height() - 6), QString(theme::SECONDARY));
        EXPECT_EQ(arrow_pixels(image) > 0, c.arrow_shown);
    }
}

TEST(Theme, DamageTypesOutsideTheNineGetTheCallersColour) {
    // The last three cases are not known types: a made-up word for this table, a lower-case word
    // and an empty one, and each gets the colour handed in.
    const std::pair<const char*, const char*> cases[] = {
        {"Impact", "#94a3b8"},       {"Electric", "#9878c8"},    {"Penetration", "#c8a830"},
        {"Fire", theme::TEXT_MUTED}, {"cut", theme::TEXT_MUTED}, {"", theme::TEXT_MUTED},
    };
    for (const auto& [type, colour] : cases) {
        // Compares the text, because two equal colours need not share one pointer.
        EXPECT_STREQ(theme::damage_color(type, theme::TEXT_MUTED), colour) << type;
    }
}

// ---- icons

QImage render(const char* shape, const char* colour, int size) {
    // A fixed format gives every caller the same pixel layout. QImage comparison needs that, as
    // images in different formats are never equal.
    return icons::svg_pixmap(shape, colour, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

int pixels_with_alpha(const QImage& image, int alpha, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The tolerance counts on both sides: 178 with a tolerance of 2 takes 176 to 180.
            if (std::abs(qAlpha(image.pixel(x, y)) - alpha) <= tolerance) ++count;
        }
    }
    return count;
}

TEST(Icons, WikiKeepsItsPartialOpacitiesOverATransparentSquare) {
    const QImage wiki = render(icons::WIKI, "#60b0ff", 16);
    ASSERT_EQ(wiki.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(wiki.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(wiki.pixel(15, 15)), 0);
    EXPECT_GT(pixels_with_alpha(wiki, 255, 0), 0);  // left page
    // An opacity of 0.7 gives 0.7 * 255 = 178.5 and one of 0.5 gives 127.5, so a tolerance of 2
    // covers rounding either way.
    EXPECT_GT(pixels_with_alpha(wiki, 178, 2), 0);  // right page at 0.7
    EXPECT_GT(pixels_with_alpha(wiki, 127, 2), 0);  // spine at 0.5
}

TEST(Icons, ColoursChangeNothingButTheColour) {
    const QImage accent = render(icons::WIKI, "#60b0ff", 16);
    const QImage muted = render(icons::WIKI, "#aaaaaa", 16);
    ASSERT_EQ(accent.size(), muted.size());
    for (int y = 0; y < accent.height(); ++y) {
        for (int x = 0; x < accent.width(); ++x) {
            ASSERT_EQ(qAlpha(accent.pixel(x, y)), qAlpha(muted.pixel(x, y))) << x << "," << y;
            // Colours are compared on solid pixels only. Where a pixel is partly covered, its
            // colour is rounded when stored multiplied by its alpha and may not come back exactly.
            if (qAlpha(muted.pixel(x, y)) == 255) {
                EXPECT_EQ(hex_at(muted, x, y), "#aaaaaa");
                EXPECT_EQ(hex_at(accent, x, y), "#60b0ff");
            }
        }
    }
}

TEST(Icons, CurrentColorTakesTheRequestedColour) {
    // The line runs along y = 12 and is 4 wide, so it covers 10 to 14. In a 24 px square the pixel
    // (12, 12) is inside it and (12, 4) is well outside.
    const char stroked[] = R"(<path d="M3 12H21" stroke="currentColor" stroke-width="4" fill="none"/>)";
    const QImage image = render(stroked, "#ff0000", 24);
    EXPECT_EQ(image.pixel(12, 12), qRgba(255, 0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(12, 4)), 0);  // fill="none" kept
}

TEST(Icons, EveryShapeDrawsSomethingOfItsOwn) {
    const std::pair<const char*, const char*> shapes[] = {
        {"DASHBOARD", icons::DASHBOARD},
        {"WIKI", icons::WIKI},
        {"MAPS", icons::MAPS},
        {"SKILLS", icons::SKILLS},
        {"LOADOUT", icons::LOADOUT},
        {"INVENTORY", icons::INVENTORY},
        {"EXCHANGE", icons::EXCHANGE},
        {"HUNT", icons::HUNT},
        {"USER", icons::USER},
        {"BELL", icons::BELL},
        {"SETTINGS", icons::SETTINGS},
        {"COPY", icons::COPY},
        {"CHECK", icons::CHECK},
        {"ARROW_LEFT", icons::ARROW_LEFT},
        {"ARROW_RIGHT", icons::ARROW_RIGHT},
        {"UPDATE", icons::UPDATE},
        {"TRASH", icons::TRASH},
    };
    std::vector<QImage> seen;
    for (const auto& [name, shape] : shapes) {
        SCOPED_TRACE(name);
        for (const int size : {16, 24, 32}) {
            const QImage image = render(shape, "#ffffff", size);
            ASSERT_EQ(image.size(), QSize(size, size));
            // Every pixel that is not fully transparent counts. At 16 px the bounds are more than
            // 256 / 20 = 12 pixels and fewer than all 256, so neither an empty drawing nor a
            // filled square passes.
            const int covered = size * size - pixels_with_alpha(image, 0, 0);
            EXPECT_GT(covered, size * size / 20);
            EXPECT_LT(covered, size * size);
        }
        const QImage image = render(shape, "#ffffff", 24);
        // Each shape is compared with all the earlier ones, so two names that share one drawing
        // fail at the later name.
        for (const QImage& other : seen) EXPECT_NE(image, other);
        seen.push_back(image);
    }
    // Both icon flavours come from the same rendering.
    EXPECT_EQ(icons::svg_icon(icons::BELL, "#ffffff", 16)
                  .pixmap(16, 16)
                  .toImage()
                  .convertToFormat(QImage::Format_ARGB32),
              render(icons::BELL, "#ffffff", 16));
}

void write_logo(const fs::path& package, const QImage& image) {
    // Saving does not create folders, so assets has to exist first.
    fs::create_directories(package / "assets");
    // ASSERT_TRUE leaves only this helper when saving fails, and it needs the helper to return
    // nothing.
    ASSERT_TRUE(image.save(QString::fromStdString((package / "assets" / "logo.png").string())));
}

TEST(Logo, ScalesIntoTheSquareKeepingItsAspect) {
    test::TempDir dir("vardant-logo");
    // Twice as wide as high, so a result that ignored the aspect would come out square.
    QImage wide(64, 32, QImage::Format_ARGB32);
    wide.fill(QColor(theme::ACCENT));
    write_logo(dir.path(), wide);
    ScopedAppPaths paths(AppPaths{dir.path(), std::nullopt});
    EXPECT_EQ(icons::vardant_logo_pixmap(32).size(), QSize(32, 16));
    // Without an argument the longer side becomes 16.
    EXPECT_EQ(icons::vardant_logo_pixmap().size(), QSize(16, 8));
    // The logo is also enlarged: 64 by 32 grows to 100 by 50.
    EXPECT_EQ(icons::vardant_logo_pixmap(100).size(), QSize(100, 50));
    EXPECT_FALSE(icons::vardant_logo_icon(32).isNull());
}

TEST(Logo, MissingOrUnreadableGivesNothing) {
    test::TempDir dir("vardant-logo");
    ScopedAppPaths paths(AppPaths{dir.path(), std::nullopt});
    // At this point there is not even an assets folder.
    EXPECT_TRUE(icons::vardant_logo_pixmap(32).isNull());
    EXPECT_TRUE(icons::vardant_logo_icon(32).isNull());
    fs::create_directories(dir.path() / "assets");
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the next load. The paths stay the same, so the loader has to cope with a file that appeared
    // since the last call.
    std::ofstream(dir.path() / "assets" / "logo.png") << "not a picture";
    EXPECT_TRUE(icons::vardant_logo_pixmap(32).isNull());
    EXPECT_TRUE(icons::vardant_logo_icon(32).isNull());
}

TEST(Logo, TheShippedLogoIsSquare) {
    // client/ is laid out like the package folder: client/assets/logo.png.
    ScopedAppPaths paths(AppPaths{test::env_path("VARDANT_SOURCE_DIR") / "client", std::nullopt});
    // The loader keeps the aspect, so a logo with clearly unequal sides would give a shorter width
    // or height here.
    EXPECT_EQ(icons::vardant_logo_pixmap(32).size(), QSize(32, 32));
}

}  // namespace
}  // namespace vardant::ui
